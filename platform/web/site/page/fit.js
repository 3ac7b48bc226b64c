// The screen's size in the window: the frame is scaled so that each pixel
// of a glyph is a whole number of device pixels wherever the screen then
// still fits at a size a person reads (a smaller sharp screen beats a
// larger blurred one), and placed on whole device pixels; refitted on
// each resize, zoom and change of the display's pixel ratio.
'use strict';

(() => {
  const page = globalThis.kalendrixPage ??= {};
  // The screen with its border, at scale 1.
  const kScreenWidth = 736;
  const kScreenHeight = 416;
  const kCellsPerRow = 80;
  const kRowWidth = 720;
  // The least scale of a sharp screen: glyphs 8.8 CSS pixels tall (at
  // 175 % zoom, one device pixel per glyph pixel is 0.57). Below it the
  // screen fills the room, blurred (a phone of ratio 3, say).
  const kLeastSharpScale = 0.55;

  // WebKit's zoom leaves devicePixelRatio as it is (Blink's and Gecko's
  // fold the zoom into it); there the zoom shows as the window's outer
  // width over its inner width, which is otherwise the ratio of a window
  // frame's few pixels.
  const zoomApart = /AppleWebKit\//.test(navigator.userAgent) &&
                    !/Chrome\/|Chromium\/|Edg\/|Mobile\//.test(navigator.userAgent);

  // Device pixels per CSS pixel, the zoom included.
  function pixelRatio() {
    const ratio = window.devicePixelRatio || 1;
    if (!zoomApart || !window.outerWidth) return ratio;
    const viewport = window.visualViewport ? visualViewport.width * visualViewport.scale :
                                             window.innerWidth;
    const zoom = window.outerWidth / viewport;
    return Math.abs(zoom - 1) < 0.02 ? ratio : ratio * zoom;
  }

  // Browsers lay lengths out in fractions of a pixel, cut toward zero, and
  // a whole scale times the zoom can come out just under 1 in single
  // precision: a scale a hair above its exact value keeps glyphs and rows
  // from landing a fraction short of whole device pixels (WebKit at 120 %
  // zoom blends the glyphs without it).
  const kAbove = 1 + 1e-5;

  // Gives the scale for `room` (the largest that fits) at `ratio`.
  function chooseScale(room, ratio) {
    const whole = Math.floor(room * ratio + 1e-6);
    return whole >= 1 && whole / ratio >= kLeastSharpScale ? whole / ratio * kAbove : room;
  }

  // Spaces the glyphs of `screen` to cells of 9 pixels: a font other than
  // the screen's own has glyphs of another width, and WebKit rounds a
  // font's advance at a zoomed size (glyphs 9.1 pixels wide at a scale of
  // 1.5 on a display of ratio 2).
  // The run of 80 glyphs is measured against a row, which is 720 pixels
  // wide, in the same coordinates.
  function spaceGlyphs(screen) {
    const row = screen.querySelector('.row');
    if (!row) return;
    const probe = document.createElement('span');
    probe.style.position = 'absolute';
    probe.style.visibility = 'hidden';
    probe.textContent = 'M'.repeat(kCellsPerRow);
    screen.append(probe);
    const rowWidth = row.getBoundingClientRect().width;
    const runWidth = probe.getBoundingClientRect().width;
    probe.remove();
    if (!rowWidth || !runWidth) return;
    const off = (rowWidth - runWidth) / kCellsPerRow * (kRowWidth / rowWidth);
    if (Math.abs(off) < 1e-4) return;
    const spacing = (parseFloat(screen.style.letterSpacing) || 0) + off;
    screen.style.letterSpacing = Math.abs(spacing) < 1e-4 ? '' : `${spacing}px`;
  }

  // Fits `frame` (with `screen` in it) now and on each change; gives
  // {scale, ratio, refit}, the scale and the device pixels per CSS pixel
  // in force, and the fit to do again once the font is there.
  page.fitScreen = (frame, screen) => {
    const fitting = {scale: 1, ratio: 1, refit: () => fit()};
    let resolution = null;
    function fit() {
      const ratio = pixelRatio();
      const width = document.documentElement.clientWidth;
      const room = Math.min(width / kScreenWidth, (window.innerHeight - 16) / kScreenHeight);
      const scale = chooseScale(room, ratio);
      fitting.scale = scale;
      fitting.ratio = ratio;
      frame.style.setProperty('--s', scale);
      // The frame's corner on a whole device pixel, by its margins (laid
      // out as the browser lays out the rest, not moved after): the
      // browser draws backgrounds at whole device pixels, but text where
      // its box lies.
      const whole = (at) => Math.round(at * ratio) / ratio;
      frame.style.marginLeft = `${whole(Math.max(0, (width - kScreenWidth * scale) / 2))}px`;
      frame.style.marginTop = '0px';
      const top = frame.getBoundingClientRect().top + window.scrollY;
      frame.style.marginTop = `${Math.max(0, Math.ceil(top * ratio - 1e-3) / ratio - top)}px`;
      spaceGlyphs(screen);
      // A display of another pixel ratio (the window moved, the system's
      // scale changed) need not resize the window.
      if (resolution) resolution.removeEventListener('change', fit);
      resolution = window.matchMedia ?
          matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`) : null;
      if (resolution) resolution.addEventListener('change', fit);
    }
    fit();
    window.addEventListener('resize', fit);
    return fitting;
  };
})();
