#!/usr/bin/env node
'use strict';
// The camera bridge: the one program that talks to the Luna Ultra camera. The editor runs it once
// per request ("list", "download") and reads the JSON on the last line of its output, or as a
// long-lived child ("serve-preview", "serve-local-preview") that serves one medium on 127.0.0.1 at
// "/<token>" until its standard input ends. Failures: a non-zero exit and the reason on stderr.
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { sendFile } = require('./http-range.cjs');

const HTTP_PORT = Number(process.env.KORVEL_LUNA_HTTP_PORT || 80);
const REQUEST_TIMEOUT_MS = Number(process.env.KORVEL_LUNA_REQUEST_TIMEOUT_MS || 15000);

function fail(message) {
  process.stderr.write(`${message}\n`);
  process.exit(1);
}

function options(args) {
  const out = {};
  for (let i = 0; i < args.length; i += 2) {
    const name = args[i];
    if (!name.startsWith('--') || i + 1 >= args.length) fail(`Luna 匯入模組參數不正確：${name}`);
    out[name.slice(2)] = args[i + 1];
  }
  return out;
}

function hostPart(host) {
  return host.includes(':') ? `[${host}]` : host;
}

/** One GET or HEAD; resolves {status, headers, body?} or rejects with a readable message. */
function request(url, { method = 'GET', headers = {}, toFile } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method, headers, timeout: REQUEST_TIMEOUT_MS }, (res) => {
      if (toFile && res.statusCode === 200) {
        const out = fs.createWriteStream(toFile, { mode: 0o644 });
        res.pipe(out);
        out.on('finish', () => resolve({ status: res.statusCode, headers: res.headers }));
        out.on('error', (error) => reject(new Error(`無法寫入 Luna 素材：${error.message}`)));
        res.on('error', (error) => reject(new Error(`Luna 相機傳輸中斷：${error.message}`)));
        return;
      }
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      res.on('error', (error) => reject(new Error(`Luna 相機傳輸中斷：${error.message}`)));
    });
    req.on('timeout', () => req.destroy(new Error('Luna 相機沒有回應。')));
    req.on('error', (error) => reject(new Error(`無法連到 Luna 相機：${error.message}`)));
    req.end();
  });
}

async function list({ host, storage }) {
  if (!host || !storage) fail('Luna 匯入模組缺少 --host 或 --storage。');
  const url = `http://${hostPart(host)}:${HTTP_PORT}/api/media?storage=${encodeURIComponent(storage)}`;
  const reply = await request(url);
  if (reply.status !== 200) fail(`Luna 相機拒絕列出素材（HTTP ${reply.status}）。`);
  let parsed;
  try {
    parsed = JSON.parse(reply.body.toString('utf8'));
  } catch {
    fail('Luna 相機回傳的素材清單無法解析。');
  }
  process.stdout.write(`${JSON.stringify({ items: parsed.items ?? [] })}\n`);
}

async function download({ url, destination }) {
  if (!url || !destination) fail('Luna 匯入模組缺少 --url 或 --destination。');
  if (!/^https?:\/\//.test(url)) fail(`Luna 素材網址格式不正確：${url}`);
  const head = await request(url, { method: 'HEAD' });
  if (head.status !== 200) fail(`Luna 相機找不到素材（HTTP ${head.status}）。`);
  const size = Number(head.headers['content-length']);
  try {
    const stat = fs.statSync(destination);
    if (stat.isFile() && stat.size === size) {
      process.stdout.write(`${JSON.stringify({ path: destination, bytes: stat.size, reused: true })}\n`);
      return;
    }
  } catch {
    // Not there yet.
  }
  const partial = path.join(path.dirname(destination), `.${path.basename(destination)}.${process.pid}.part`);
  try {
    const got = await request(url, { toFile: partial });
    if (got.status !== 200) fail(`Luna 相機無法傳送素材（HTTP ${got.status}）。`);
    const bytes = fs.statSync(partial).size;
    if (Number.isFinite(size) && bytes !== size) fail(`Luna 素材傳輸不完整：${bytes}/${size} bytes`);
    fs.renameSync(partial, destination);
    process.stdout.write(`${JSON.stringify({ path: destination, bytes, reused: false })}\n`);
  } catch (error) {
    fs.rmSync(partial, { force: true });
    fail(error.message);
  }
}

/** Serves at 127.0.0.1:port only "/<token>"; `answer` handles that path. Ends with stdin. */
function serve({ port, token }, answer) {
  if (!port || !token) fail('Luna 預覽缺少 --port 或 --token。');
  const server = http.createServer((req, res) => {
    const headers = { 'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store' };
    const pathname = (req.url ?? '').split('?')[0];
    if (pathname !== `/${token}` || (req.method !== 'GET' && req.method !== 'HEAD')) {
      res.writeHead(404, headers).end();
      return;
    }
    answer(req, res, headers);
  });
  server.on('error', (error) => fail(`Luna 預覽無法開始服務：${error.message}`));
  server.listen(Number(port), '127.0.0.1');
  process.stdin.on('end', () => process.exit(0));
  process.stdin.on('error', () => process.exit(0));
  process.stdin.resume();
}

function servePreview(opts) {
  if (!opts.url || !/^https?:\/\//.test(opts.url)) fail(`Luna 素材網址格式不正確：${opts.url}`);
  serve(opts, (req, res, headers) => {
    const forward = {};
    if (req.headers.range) forward.range = req.headers.range;
    const upstream = http.request(opts.url, { method: req.method, headers: forward, timeout: REQUEST_TIMEOUT_MS }, (camera) => {
      const out = { ...headers };
      for (const name of ['content-type', 'content-length', 'content-range', 'accept-ranges']) {
        if (camera.headers[name]) out[name] = camera.headers[name];
      }
      res.writeHead(camera.statusCode ?? 502, out);
      camera.pipe(res);
    });
    upstream.on('timeout', () => upstream.destroy(new Error('timeout')));
    upstream.on('error', () => {
      if (!res.headersSent) res.writeHead(502, headers);
      res.end();
    });
    req.on('close', () => upstream.destroy());
    upstream.end();
  });
}

function serveLocalPreview(opts) {
  if (!opts.file) fail('Luna 預覽缺少 --file。');
  try {
    if (!fs.statSync(opts.file).isFile()) fail(`Luna 預覽來源不是檔案：${opts.file}`);
  } catch (error) {
    fail(`找不到 Luna 預覽來源：${error.message}`);
  }
  serve(opts, (req, res, headers) => sendFile(req, res, opts.file, headers));
}

async function main() {
  const [command, ...rest] = process.argv.slice(2);
  const opts = options(rest);
  switch (command) {
    case 'list':
      return list(opts);
    case 'download':
      return download(opts);
    case 'serve-preview':
      return servePreview(opts);
    case 'serve-local-preview':
      return serveLocalPreview(opts);
    default:
      return fail(`不支援的 Luna 匯入模組指令：${command ?? ''}`);
  }
}

main().catch((error) => fail(error instanceof Error ? error.message : String(error)));
