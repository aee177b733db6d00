// The Agent bridge client against the real local service stand-in, started in this process.
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { TEST_SERVICE_TOKEN } from '../../../runtime/scripts/serviceTestToken.ts';
import { createAgentBridge } from './agentBridge';

type StartRenderServer = (options: { port: number; log: (line: string) => void; token: string }) => Server;

// A computed specifier: the service is plain JavaScript without type declarations.
const serviceModule = new URL('../../../runtime/scripts/render-server.mjs', import.meta.url).href;

let server: Server;
let baseUrl: string;
const requestLines: string[] = [];

beforeAll(async () => {
  const { startRenderServer } = (await import(/* @vite-ignore */ serviceModule)) as { startRenderServer: StartRenderServer };
  server = startRenderServer({ port: 0, log: (line) => requestLines.push(line), token: TEST_SERVICE_TOKEN });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  baseUrl = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  await new Promise((resolve) => server.close(resolve));
});

describe('Agent bridge against the local service', () => {
  it('reads the status, and the service sees the app flag', async () => {
    const bridge = createAgentBridge({ baseUrl, token: TEST_SERVICE_TOKEN });
    await expect(bridge.fetchAgentStatus()).resolves.toMatchObject({ ok: true, service: 'korvel-render-service' });
    expect(requestLines.some((line) => line.includes(' GET /agent/status?app=1 '))).toBe(true);
  });
});
