// The bell: a flash of the screen's border, at most kFlashesPerSecond in
// any second, and a short tone unless muted. The mute button's state is
// remembered in the browser's storage.
'use strict';

(() => {
  const page = globalThis.kalendrixPage ??= {};
  // In a window a little longer than a second, so that timers' jitter
  // never lets a 4th flash into one.
  const kFlashesPerSecond = 3;
  const kFlashWindowMs = 1050;
  const kMuteKey = 'kalendrix-mute';

  page.Bell = class Bell {
    constructor(screen, muteButton) {
      this.screen = screen;
      this.muteButton = muteButton;
      this.audio = null;
      this.muted = false;
      this.flashes = [];
      this.flashEnd = null;
      try {
        this.muted = localStorage.getItem(kMuteKey) === '1';
      } catch (error) {
        // no storage: not remembered
      }
      this.showMute();
      muteButton.addEventListener('click', () => {
        this.muted = !this.muted;
        this.showMute();
        try {
          localStorage.setItem(kMuteKey, this.muted ? '1' : '0');
        } catch (error) {
          // no storage
        }
      });
    }

    showMute() {
      this.muteButton.setAttribute('aria-pressed', String(this.muted));
    }

    // A browser lets a page make sound only after a gesture of the user:
    // called on each key.
    wakeAudio() {
      if (this.audio || !window.AudioContext) return;
      try {
        this.audio = new AudioContext();
      } catch (error) {
        this.audio = null;
      }
    }

    ring() {
      const now = performance.now();
      const flashes = this.flashes;
      while (flashes.length && now - flashes[0] >= kFlashWindowMs) flashes.shift();
      if (flashes.length >= kFlashesPerSecond) return;
      flashes.push(now);
      this.screen.classList.add('flash');
      clearTimeout(this.flashEnd);
      this.flashEnd = setTimeout(() => this.screen.classList.remove('flash'), 100);
      const audio = this.audio;
      if (this.muted || !audio) return;
      const oscillator = audio.createOscillator();
      const gain = audio.createGain();
      oscillator.type = 'square';
      oscillator.frequency.value = 800;
      gain.gain.value = 0.08;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start();
      oscillator.stop(audio.currentTime + 0.12);
    }
  };
})();
