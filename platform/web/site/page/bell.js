// The bell: a flash of the screen's border and a short tone unless muted.
// What counts is what the user sees: a bell while a flash shows, or so soon
// after one that the two would look like one, makes no new flash (nor
// tone), and at most kFlashesPerSecond flashes start in any second. The
// mute button's state is remembered in the browser's storage.
'use strict';

(() => {
  const page = globalThis.kalendrixPage ??= {};
  // A flash shows this long, and the border then stays dark at least this
  // long before the next: several frames each, so that two flashes are
  // seen as two.
  const kFlashMs = 100;
  const kDarkMs = 100;
  // The starts are counted in a window a little longer than a second, so
  // that a frame's delay in painting never lets a 4th flash into one.
  const kFlashesPerSecond = 3;
  const kFlashWindowMs = 1050;
  const kMuteKey = 'kalendrix-mute';
  // The last flashes' times are kept for tests to read.
  const kFlashesKept = 64;

  // The page's clock and timer; tests give a clock of their own.
  const kClock = {
    now: () => performance.now(),
    after: (ms, then) => setTimeout(then, ms),
  };

  page.Bell = class Bell {
    constructor(screen, muteButton, clock = kClock) {
      this.screen = screen;
      this.muteButton = muteButton;
      this.clock = clock;
      this.audio = null;
      this.muted = false;
      // The start times of the flashes in the last window, whether one
      // shows, and until when the border stays dark after the last one.
      this.starts = [];
      this.showing = false;
      this.darkUntil = -Infinity;
      // The last flashes shown, as {start, end} on the clock.
      this.shown = [];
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
      const now = this.clock.now();
      if (this.showing || now < this.darkUntil) return;
      const starts = this.starts;
      while (starts.length && now - starts[0] >= kFlashWindowMs) starts.shift();
      if (starts.length >= kFlashesPerSecond) return;
      starts.push(now);
      const flash = {start: now, end: null};
      this.shown.push(flash);
      if (this.shown.length > kFlashesKept) this.shown.shift();
      this.showing = true;
      this.screen.classList.add('flash');
      this.clock.after(kFlashMs, () => {
        this.screen.classList.remove('flash');
        this.showing = false;
        flash.end = this.clock.now();
        this.darkUntil = flash.end + kDarkMs;
      });
      this.tone();
    }

    tone() {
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
