'use strict';
// Serving one file over HTTP with byte ranges (a single "bytes=a-b" range), shared by the stand-in
// camera and the bridge's local preview.
const fs = require('node:fs');
const path = require('node:path');

const TYPES = {
  '.mp4': 'video/mp4',
  '.mov': 'video/quicktime',
  '.lrv': 'video/mp4',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.png': 'image/png',
  '.webp': 'image/webp',
};

function contentType(file) {
  return TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
}

/** Parses "bytes=a-b" against a size: {start, end} (inclusive), 'bad', or null for no range. */
function parseRange(header, size) {
  if (!header) return null;
  const match = /^bytes=(\d*)-(\d*)$/.exec(header.trim());
  if (!match || (match[1] === '' && match[2] === '')) return 'bad';
  let start;
  let end;
  if (match[1] === '') {
    const suffix = Number(match[2]);
    start = Math.max(0, size - suffix);
    end = size - 1;
  } else {
    start = Number(match[1]);
    end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
  }
  if (start > end || start >= size) return 'bad';
  return { start, end };
}

/** Answers a GET or HEAD for the file, honouring Range. */
function sendFile(request, response, file, extraHeaders = {}) {
  let stat;
  try {
    stat = fs.statSync(file);
  } catch {
    response.writeHead(404, extraHeaders).end();
    return;
  }
  const range = parseRange(request.headers.range, stat.size);
  const headers = { ...extraHeaders, 'Accept-Ranges': 'bytes', 'Content-Type': contentType(file) };
  if (range === 'bad') {
    response.writeHead(416, { ...headers, 'Content-Range': `bytes */${stat.size}` }).end();
    return;
  }
  const start = range ? range.start : 0;
  const end = range ? range.end : stat.size - 1;
  headers['Content-Length'] = String(stat.size === 0 ? 0 : end - start + 1);
  if (range) headers['Content-Range'] = `bytes ${start}-${end}/${stat.size}`;
  response.writeHead(range ? 206 : 200, headers);
  if (request.method === 'HEAD' || stat.size === 0) {
    response.end();
    return;
  }
  const stream = fs.createReadStream(file, { start, end });
  stream.on('error', () => response.destroy());
  stream.pipe(response);
}

module.exports = { parseRange, sendFile, contentType };
