// The screen's size in the window: the frame is scaled to the largest
// scale at which each pixel of a glyph is a whole number of device pixels,
// or, where none fits well, to the scale that fills the width or the
// height; refitted on each resize.
'use strict';

(() => {
  const page = globalThis.kalendrixPage ??= {};
  // The screen with its border, at scale 1.
  const kScreenWidth = 736;
  const kScreenHeight = 416;

  // Fits `frame` now and on each resize; gives {scale}, the scale in force.
  page.fitScreen = (frame) => {
    const fitting = {scale: 1};
    function fit() {
      const ratio = window.devicePixelRatio || 1;
      const width = document.documentElement.clientWidth;
      const room = Math.min(width / kScreenWidth, (window.innerHeight - 16) /
                                                      kScreenHeight);
      // Below the natural size, a whole scale that leaves more than a fifth
      // of the room unused (one device pixel per glyph pixel on a phone of
      // ratio 3) gives way to the fit.
      const whole = Math.floor(room * ratio + 1e-6) / ratio;
      const scale = whole > 0 && whole >= 0.8 * Math.min(room, 1) ? whole : room;
      fitting.scale = scale;
      frame.style.setProperty('--s', scale);
      // A multiple of 4 CSS pixels is a whole number of device pixels at the
      // common ratios (1.25 and 1.75 too), and exact in the browser's layout.
      const left = Math.floor((width - kScreenWidth * scale) / 8) * 4;
      frame.style.marginLeft = `${Math.max(0, left)}px`;
    }
    fit();
    window.addEventListener('resize', fit);
    return fitting;
  };
})();
