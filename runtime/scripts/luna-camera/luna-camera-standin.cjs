#!/usr/bin/env node
'use strict';
// A stand-in Luna Ultra camera for tests and demonstrations: the media service (media list and
// files with byte ranges) and the control port, on the camera's address. Its card is made on first
// start with FFmpeg test pictures: camera videos with their LRV proxies and photos, on both storages.
//
//   node luna-camera-standin.cjs --card DIR [--address 192.168.42.1] [--http-port 80]
//        [--control-port 6666] [--closed-control] [--slow MS] [--fail list|download]
//
// Prints "ready <address>" once both ports listen; runs until killed or its standard input ends.
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { sendFile } = require('./http-range.cjs');

function options(args) {
  const out = { address: '192.168.42.1', 'http-port': '80', 'control-port': '6666' };
  for (let i = 0; i < args.length; i += 1) {
    const name = args[i].replace(/^--/, '');
    if (name === 'closed-control') out[name] = true;
    else out[name] = args[(i += 1)];
  }
  return out;
}

const STORAGES = {
  storage_internal: [
    { stamp: '20240131_153045', index: '0001', seconds: 2, colour: 'testsrc2' },
    { stamp: '20240201_091500', index: '0002', seconds: 2, colour: 'smptebars' },
  ],
  sdcard: [{ stamp: '20240202_120000', index: '0003', seconds: 2, colour: 'rgbtestsrc' }],
};

function ffmpeg(args) {
  const run = spawnSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args], { stdio: 'inherit' });
  if (run.status !== 0) throw new Error(`ffmpeg failed: ${args.join(' ')}`);
}

/** Makes the card's files once: DCIM/Camera01 per storage. */
function makeCard(card) {
  for (const [storage, clips] of Object.entries(STORAGES)) {
    const folder = path.join(card, storage, 'DCIM', 'Camera01');
    fs.mkdirSync(folder, { recursive: true });
    for (const clip of clips) {
      const video = path.join(folder, `VID_${clip.stamp}_${clip.index}.MP4`);
      const proxy = path.join(folder, `LRV_${clip.stamp}_${clip.index}.LRV`);
      const photo = path.join(folder, `IMG_${clip.stamp}_${clip.index}.JPG`);
      const source = `${clip.colour}=size=640x360:rate=25:duration=${clip.seconds}`;
      if (!fs.existsSync(video)) ffmpeg(['-f', 'lavfi', '-i', source, '-pix_fmt', 'yuv420p', '-c:v', 'libx264', '-preset', 'ultrafast', video]);
      if (!fs.existsSync(proxy)) {
        ffmpeg(['-i', video, '-vf', 'scale=320:-2', '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-f', 'mp4', proxy]);
      }
      if (!fs.existsSync(photo)) ffmpeg(['-f', 'lavfi', '-i', `${clip.colour}=size=640x360`, '-frames:v', '1', photo]);
    }
  }
}

function mediaList(card, storage, base) {
  const folder = path.join(card, storage, 'DCIM', 'Camera01');
  let names = [];
  try {
    names = fs.readdirSync(folder).sort();
  } catch {
    return null;
  }
  const items = [];
  for (const name of names) {
    const match = /^(VID|IMG)_(\d{8})_(\d{6})_(\d+)\.(MP4|JPG)$/.exec(name);
    if (!match) continue;
    const [, prefix, day, time, index, ext] = match;
    const cameraPath = `/DCIM/Camera01/${name}`;
    const proxyName = `LRV_${day}_${time}_${index}.LRV`;
    const hasProxy = prefix === 'VID' && names.includes(proxyName);
    items.push({
      id: `${storage}:${cameraPath}`,
      cameraPath,
      name,
      kind: prefix === 'VID' ? 'video' : 'image',
      extension: ext.toLowerCase(),
      sourceUrl: `${base}/media/${storage}${cameraPath}`,
      previewUrl: hasProxy ? `${base}/media/${storage}/DCIM/Camera01/${proxyName}` : null,
      capturedAt: `${day.slice(0, 4)}-${day.slice(4, 6)}-${day.slice(6, 8)}T${time.slice(0, 2)}:${time.slice(2, 4)}:${time.slice(4, 6)}`,
      storageId: storage,
    });
  }
  return items;
}

function main() {
  const opts = options(process.argv.slice(2));
  if (!opts.card) {
    process.stderr.write('usage: luna-camera-standin.cjs --card DIR [--address A] [--http-port P]\n');
    process.exit(2);
  }
  const card = path.resolve(opts.card);
  makeCard(card);
  const slow = Number(opts.slow || 0);
  const host = opts.address.includes(':') ? `[${opts.address}]` : opts.address;
  const base = opts['http-port'] === '80' ? `http://${host}` : `http://${host}:${opts['http-port']}`;

  const server = http.createServer((req, res) => {
    setTimeout(() => {
      const url = new URL(req.url ?? '/', 'http://camera');
      if (url.pathname === '/api/media') {
        if (opts.fail === 'list') {
          res.writeHead(500).end();
          return;
        }
        const items = mediaList(card, url.searchParams.get('storage') ?? 'storage_internal', base);
        if (!items) {
          res.writeHead(404).end();
          return;
        }
        res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify({ items }));
        return;
      }
      const media = /^\/media\/(storage_internal|sdcard)(\/DCIM\/Camera01\/[^/]+)$/.exec(url.pathname);
      if (!media || (opts.fail === 'download' && req.method === 'GET' && !req.headers.range)) {
        res.writeHead(404).end();
        return;
      }
      sendFile(req, res, path.join(card, media[1], decodeURIComponent(media[2])));
    }, slow);
  });
  const listening = [new Promise((resolve) => server.listen(Number(opts['http-port']), opts.address, resolve))];
  if (!opts['closed-control']) {
    const control = net.createServer((socket) => socket.end());
    listening.push(new Promise((resolve) => control.listen(Number(opts['control-port']), opts.address, resolve)));
  }
  Promise.all(listening).then(() => process.stdout.write(`ready ${opts.address}\n`));
  process.stdin.on('end', () => process.exit(0));
  process.stdin.resume();
}

main();
