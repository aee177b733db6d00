// The API status panel ("Agent Control"): every 5 s it reads the service's status and the editor's
// published summary and shows whether an outside agent can drive this editor.
import { useEffect, useState } from 'react';
import { fetchAgentAppSummary, fetchAgentStatus } from '../../../pages/ground/bridge/agentBridge.ts';
import { isDesktopRuntime } from '../../../pages/ground/bridge';
import { isRecord } from '../../../pages/ground/json/records.ts';
import { apiStatusChecks, queueText } from './apiStatus.ts';

const POLL_MS = 5000;

interface Reading {
  readonly status: unknown;
  readonly summary: unknown;
}

export interface ApiStatusPanelProps {
  readonly read?: () => Promise<Reading>;
  readonly desktop?: boolean;
}

async function readService(): Promise<Reading> {
  const [status, summary] = await Promise.all([fetchAgentStatus(), fetchAgentAppSummary('desktop')]);
  return { status, summary };
}

export function ApiStatusPanel({ read = readService, desktop = isDesktopRuntime() }: ApiStatusPanelProps) {
  const [reading, setReading] = useState<Reading | null>(null);
  const [error, setError] = useState('');
  useEffect(() => {
    let live = true;
    const poll = async () => {
      try {
        const next = await read();
        if (!live) return;
        setReading(next);
        setError('');
      } catch (failure) {
        if (live) setError(failure instanceof Error && failure.message ? failure.message : 'Agent control 狀態讀取失敗。');
      }
    };
    void poll();
    const timer = setInterval(() => void poll(), POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [read]);
  const checks = apiStatusChecks(reading?.status, reading?.summary, desktop);
  const passing = checks.filter((check) => check.ok).length;
  const summary = reading?.summary;
  const runtime = isRecord(summary) && typeof summary.runtime === 'string' && summary.runtime !== '' ? summary.runtime : 'unknown';
  return (
    <section className="api-status-panel" aria-label="API 狀態">
      <header className="api-status-head">
        <div>
          <p className="api-status-eyebrow">Agent Control</p>
          <h3>API 狀態</h3>
        </div>
        <span className={`api-status-badge ${passing === checks.length ? 'ready' : 'warning'}`} data-testid="api-status-badge">
          {passing}/{checks.length}
        </span>
      </header>
      {error !== '' && (
        <p className="api-status-error" role="alert">
          {error}
        </p>
      )}
      <ul className="api-status-checks">
        {checks.map((check) => (
          <li key={check.id} data-check={check.id}>
            <span className={`api-status-dot ${check.ok ? 'ok' : 'warn'}`} aria-hidden="true" />
            <span className="api-status-label">{check.label}</span>
            <span className="api-status-detail">{check.detail}</span>
          </li>
        ))}
      </ul>
      <p className="api-status-meta">Runtime {runtime}</p>
      <p className="api-status-meta">Queue {queueText(summary)}</p>
    </section>
  );
}
