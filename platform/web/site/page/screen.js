// The text screen of 80 x 25 cells as DOM rows: the cells as the program
// last wrote them, drawn as runs of cells of one attribute (spans with the
// attribute's colour classes), and the cursor box in the BIOS cursor shape.
// The field that takes the typing sits over the cursor's cell.
'use strict';

(() => {
  const page = globalThis.kalendrixPage ??= {};
  const kWidth = 80;
  const kHeight = 25;
  const kCellWidth = 9;
  const kCellHeight = 16;
  const kFont = '16px KalendrixVGA';
  page.kWidth = kWidth;
  page.kHeight = kHeight;

  // The 25 row elements of the screen, made once for the page, before
  // `before` (the cursor box).
  page.makeRows = (screen, before) => {
    const rows = [];
    for (let row = 0; row < kHeight; ++row) {
      const line = document.createElement('div');
      line.className = 'row';
      screen.insertBefore(line, before);
      rows.push(line);
    }
    return rows;
  };

  // The font must be there before the first screen is drawn, or glyphs
  // and the cursor are measured in a fallback font. Without it the
  // fallback font is spaced (by the fit, once the font is known to be
  // missing) to keep the grid of 9-pixel cells. `ready` turns true once
  // the font is loaded or known to be missing.
  page.loadFont = () => {
    const font = {ready: false, loaded: null};
    font.loaded = document.fonts.load(kFont).catch(() => []).then(() => {
      font.ready = true;
    });
    return font;
  };

  function classOf(attribute) {
    const blink = attribute & 0x80 ? ' k' : '';
    return `f${attribute & 15} b${(attribute >> 4) & 7}${blink}`;
  }

  // The cells of one run of the program and their drawing into the rows.
  page.Screen = class Screen {
    constructor(rows, cursorBox, field) {
      this.rows = rows;
      this.cursorBox = cursorBox;
      this.field = field;
      // The cells as the last update left them, and the attributes as
      // last drawn (the cursor takes the colour of its cell's text).
      this.chars = new Uint8Array(kWidth * kHeight).fill(32);
      this.attrs = new Uint8Array(kWidth * kHeight).fill(7);
      this.drawnAttrs = this.attrs.slice();
      // The blank screen of a console that nothing has written yet.
      this.dirty = new Set(rows.keys());
      this.cursor = {row: 0, col: 0, shape: 0x0707};
      this.drawnCursor = {row: 1, col: 1, visible: false, insert: false};
      // The text of each of the 256 bytes, once the program has started.
      this.glyphs = null;
    }

    // Takes the rows marked in `changed` of the program's display memory
    // (`width` x `height` cells of character and attribute bytes at
    // `cells` in `heap`) and the cursor; gives the rows taken.
    update(heap, cells, changed, width, height, row, col, shape) {
      const taken = [];
      for (let r = 0; r < height && r < kHeight; ++r) {
        if (!heap[changed + r]) continue;
        const from = cells + r * width * 2;
        for (let c = 0; c < kWidth; ++c) {
          this.chars[r * kWidth + c] = heap[from + c * 2];
          this.attrs[r * kWidth + c] = heap[from + c * 2 + 1];
        }
        this.dirty.add(r);
        taken.push(r);
      }
      this.cursor = {row, col, shape};
      return taken;
    }

    // Draws the rows changed since the last drawing, and the cursor
    // (`stopped` once the run has ended).
    draw(stopped) {
      if (this.glyphs) {
        for (const r of this.dirty) this.drawRow(r);
        this.dirty.clear();
      }
      this.drawCursor(stopped);
    }

    drawRow(r) {
      const line = this.rows[r];
      const spans = [];
      let c = 0;
      while (c < kWidth) {
        const attribute = this.attrs[r * kWidth + c];
        let text = '';
        let end = c;
        while (end < kWidth && this.attrs[r * kWidth + end] === attribute) {
          text += this.glyphs[this.chars[r * kWidth + end]];
          ++end;
        }
        const span = document.createElement('span');
        span.className = classOf(attribute);
        span.textContent = text;
        spans.push(span);
        c = end;
      }
      line.replaceChildren(...spans);
      const at = r * kWidth;
      this.drawnAttrs.set(this.attrs.subarray(at, at + kWidth), at);
    }

    drawCursor(stopped) {
      const {row, col, shape} = this.cursor;
      // The BIOS shape: start scan line in the high byte, end in the low
      // byte, of the 8 lines of a cell; bit 5 of the start hides it.
      const start = (shape >> 8) & 0x1f;
      const end = Math.min(shape & 0x1f, 7);
      const visible = (shape & 0x2000) === 0 && start <= end;
      const lines = kCellHeight / 8;
      const left = `${8 + col * kCellWidth}px`;
      const top = `${8 + row * kCellHeight}px`;
      const box = this.cursorBox;
      box.style.visibility = visible ? '' : 'hidden';
      box.style.left = left;
      box.style.top = `${8 + row * kCellHeight + start * lines}px`;
      box.style.height = `${(end - start + 1) * lines}px`;
      this.field.style.left = left;
      this.field.style.top = top;
      const attribute = this.drawnAttrs[row * kWidth + col];
      box.className = `cursor f${attribute & 15}${stopped ? ' stopped' : ''}`;
      this.drawnCursor = {row: row + 1, col: col + 1, visible,
                          insert: visible && end - start >= 1};
    }

    // The cursor is shown: the program waits for typing at it.
    get cursorShown() {
      return (this.cursor.shape & 0x2000) === 0;
    }

    // The text of row `r` (from 0) without its blanks at either end.
    rowText(r) {
      return this.lineText(r).trim();
    }

    // The text of row `r` from its first column, without the blanks at its
    // end that come after column `keep` (from 0).
    lineText(r, keep = 0) {
      if (!this.glyphs) return '';
      let text = '';
      for (let c = 0; c < kWidth; ++c) text += this.glyphs[this.chars[r * kWidth + c]];
      const end = text.trimEnd().length;
      return text.slice(0, Math.max(end, keep));
    }
  };

  // The attribute byte of the drawn cell at `row` and `col` (from 1),
  // read back from the spans' colour classes.
  page.drawnAttribute = (rows, row, col) => {
    let at = 0;
    for (const span of rows[row - 1].children) {
      at += [...span.textContent].length;
      if (at < col) continue;
      const [, f, b, k] = /^f(\d+) b(\d+)( k)?$/.exec(span.className);
      return (k ? 0x80 : 0) | (Number(b) << 4) | Number(f);
    }
    return undefined;
  };
})();
