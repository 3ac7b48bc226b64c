// Copying: a selection of the screen is copied without the blanks at the
// ends of its lines, and the "Copy result" button copies the last
// computation's lines.
'use strict';

(() => {
  const page = globalThis.kalendrixPage ??= {};

  // The clipboard API exists only on secure pages (https, localhost); on
  // others the text is copied through a selection of it. `back` takes the
  // focus again after.
  async function copyText(text, back) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (error) {
      const field = document.createElement('textarea');
      field.value = text;
      field.className = 'hidden';
      document.body.append(field);
      field.select();
      const copied = document.execCommand('copy');
      field.remove();
      back.focus();
      return copied;
    }
  }

  // `result()` gives the text to copy (or null); `said(text)` tells the
  // screen reader how the copy went.
  page.setUpCopy = ({screen, button, result, said}) => {
    document.addEventListener('copy', (event) => {
      const selection = window.getSelection();
      if (!selection || !screen.contains(selection.anchorNode) || !event.clipboardData) return;
      const text = selection.toString().split('\n').map((line) => line.trimEnd());
      event.clipboardData.setData('text/plain', text.join('\n').trimEnd());
      event.preventDefault();
    });
    button.addEventListener('click', async () => {
      const text = result();
      if (!text) return;
      said(await copyText(text, button) ? 'The result is copied.' :
                                          'The result could not be copied.');
    });
  };
})();
