// Times a run-and-wait round trip through the local service's agent bus (the agent's request, the
// page's poll and acknowledgement, the answer) beside a bare loopback POST to the same service, both
// over HTTP with the service's secret. The "page" polls back to back, so the figure is the bus's own
// cost; the editor polls every 650 ms, which adds up to that much waiting in real use.
import { startRenderServer } from '../../runtime/scripts/render-server.mjs';

export async function runRoundTripBench({ runs, warmUpRuns }) {
  const token = 'bench-secret-0123456789abcdefghijklmnopq';
  const server = startRenderServer({ port: 0, log: () => undefined, token });
  await new Promise((resolve) => server.once('listening', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const headers = { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' };
  let polling = true;
  const page = (async () => {
    while (polling) {
      const reply = await (await fetch(`${base}/agent/app/commands?app=1&session=bench`, { headers })).json();
      for (const command of reply.commands) {
        await fetch(`${base}/agent/app/commands/${encodeURIComponent(command.id)}/ack`, { method: 'POST', headers, body: JSON.stringify({ ok: true, message: 'done' }) });
      }
      if (reply.commands.length === 0) await new Promise((resolve) => setImmediate(resolve));
    }
  })();
  const once = {
    runAndWait: async () => {
      const reply = await fetch(`${base}/agent/app/commands/run-and-wait`, {
        method: 'POST',
        headers,
        body: JSON.stringify({ command: { type: 'bench' }, timeoutMs: 10_000 }),
      });
      if (!reply.ok) throw new Error(`run-and-wait answered ${reply.status}`);
      await reply.json();
    },
    bare: async () => {
      const reply = await fetch(`${base}/agent/app/events`, { method: 'POST', headers, body: JSON.stringify({ type: 'bench' }) });
      if (!reply.ok) throw new Error(`events answered ${reply.status}`);
      await reply.json();
    },
  };
  const samples = { runAndWait: [], bare: [] };
  try {
    for (let i = 0; i < warmUpRuns + runs; i += 1) {
      // Alternated, so both see the same machine load.
      for (const name of ['runAndWait', 'bare']) {
        const start = performance.now();
        await once[name]();
        if (i >= warmUpRuns) samples[name].push(performance.now() - start);
      }
    }
  } finally {
    polling = false;
    await page;
    await new Promise((resolve) => server.close(resolve));
  }
  const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = sorted.length >> 1;
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  };
  return { runAndWait: median(samples.runAndWait), bare: median(samples.bare) };
}
