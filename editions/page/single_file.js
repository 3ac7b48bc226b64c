// Makes the single-file page, to be opened from disk: the built site's
// index.html with its style sheet, the font and the icon (as data URLs),
// the module (built with its wasm inside) and the page's scripts written
// into it; no manifest or service worker, which a page from disk cannot
// have.
//   node single_file.js <built site dir> <module .js> <font .woff2> <out .html>
'use strict';

const fs = require('fs');
const path = require('path');

const [source, moduleFile, fontFile, out] = process.argv.slice(2);
const read = (file) => fs.readFileSync(file, 'utf8');
// A script's text may not hold the sequence that would end its element.
const inlineScript = (text) => `<script>${text.replace(/<\/script/gi, '<\\/script')}</script>`;

const font = fs.readFileSync(fontFile).toString('base64');
const css = read(path.join(source, 'page.css'))
    .replace('url(vga9x16.woff2)', `url(data:font/woff2;base64,${font})`);
let html = read(path.join(source, 'index.html'));
const replace = (from, to) => {
  if (!html.includes(from)) throw new Error(`index.html lacks ${from}`);
  html = html.replace(from, () => to);
};
replace(/<link rel="preload"[^>]*>\n/.exec(html)[0], '');
replace('<link rel="manifest" href="manifest.webmanifest">\n', '');
replace('href="icon.svg"', `href="data:image/svg+xml;base64,${
    fs.readFileSync(path.join(source, 'icon.svg')).toString('base64')}"`);
replace('<html lang="en">', '<html lang="en" data-single>');
replace('<link rel="stylesheet" href="page.css">', `<style>\n${css}</style>`);
replace('<script src="kalendrix.js"></script>', inlineScript(read(moduleFile)));
// The page's own scripts, each in its place.
const scripts = html.match(/<script src="page\/[^"]+"><\/script>/g) || [];
if (!scripts.length) throw new Error('index.html lacks the page\'s scripts');
for (const tag of scripts) {
  replace(tag, inlineScript(read(path.join(source, /src="([^"]+)"/.exec(tag)[1]))));
}
// No licence file beside a single page: the licence's own address instead.
replace('href="font-licence.txt"',
        'href="https://creativecommons.org/licenses/by-sa/4.0/"');
fs.writeFileSync(out, html);
