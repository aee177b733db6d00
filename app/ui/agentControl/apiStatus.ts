// The checks of the API status panel: from the service's status and the editor's published summary,
// whether an outside agent can drive this editor, one row per check.
import { isRecord } from '../../../pages/ground/json/records.ts';

export interface ApiCheck {
  readonly id: 'bridge' | 'runtime' | 'project' | 'media' | 'operations' | 'render' | 'native';
  readonly label: string;
  readonly ok: boolean;
  readonly detail: string;
}

/** "now" under a second, else whole seconds ago; "recently" when the age is unknown. */
export function ageText(ageMs: unknown): string {
  if (typeof ageMs !== 'number' || !Number.isFinite(ageMs)) return 'recently';
  if (ageMs < 1000) return 'now';
  return `${Math.round(ageMs / 1000)}s ago`;
}

const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : undefined);
const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export function apiStatusChecks(status: unknown, summary: unknown, desktop: boolean): readonly ApiCheck[] {
  const s = isRecord(status) ? status : {};
  const m = isRecord(summary) ? summary : {};
  const project = isRecord(m.project) ? m.project : {};
  const endpoints = Array.isArray(s.endpoints) ? s.endpoints : [];
  const bridge = s.ok === true && s.agentControl === true;
  const runtime = m.connected === true && m.runtime === 'desktop' && m.stale !== true;
  const loaded = text(project.id) !== undefined && text(project.name) !== undefined;
  const assets = count(project.assetCount);
  const mediaPath = text(project.mediaFolderPath) ?? text(project.projectRootPath);
  const commands = endpoints.includes('POST /agent/app/commands/run-and-wait') || endpoints.includes('POST /agent/operations/apply');
  const renders = endpoints.includes('POST /agent/render/full') && endpoints.includes('POST /agent/render/range');
  return [
    { id: 'bridge', label: 'API bridge', ok: bridge, detail: bridge ? '127.0.0.1:5174 ready' : 'not reachable' },
    { id: 'runtime', label: 'Desktop runtime', ok: runtime, detail: runtime ? `updated ${ageText(m.ageMs)}` : 'not publishing state' },
    { id: 'project', label: 'Project', ok: loaded, detail: loaded ? `${assets} assets / ${count(project.clipCount)} clips` : 'not loaded' },
    { id: 'media', label: 'Media access', ok: assets > 0 || mediaPath !== undefined, detail: mediaPath ?? (assets > 0 ? 'assets loaded' : 'no media path') },
    { id: 'operations', label: 'Command API', ok: commands, detail: commands ? 'commands endpoint available' : 'commands endpoint missing' },
    { id: 'render', label: 'Render API', ok: renders, detail: renders ? 'render endpoints available' : 'render endpoint missing' },
    { id: 'native', label: 'Native file bridge', ok: desktop, detail: desktop ? 'desktop file bridge ready' : 'browser preview only' },
  ];
}

/** The meta line of the command queue: "q queued / r running / f failed", else "unknown". */
export function queueText(summary: unknown): string {
  const queue = isRecord(summary) && isRecord(summary.commandQueue) ? summary.commandQueue : undefined;
  if (!queue) return 'unknown';
  return `${count(queue.queued)} queued / ${count(queue.running)} running / ${count(queue.failed)} failed`;
}
