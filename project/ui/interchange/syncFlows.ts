// The "⇄ 同步 Pr" and "⇄ 同步 AE" flows: build the plan from the project, hand it to the local render
// service, which relays it to the application's panel or script, and report the outcome on the
// button's status. Nothing here changes the project; a failed sync only shows its message.
import { fetchOf, jsonPost, readJsonOrNull, replyErrorText, type LocalServiceOptions } from '../../../pages/ground/bridge/localService.ts';
import { isRecord } from '../../../pages/ground/json/records.ts';
import { RENDER_SERVICE_ORIGIN } from '../../../pages/ground/service/renderServiceOrigin.ts';
import { routePath, SERVICE_ROUTES } from '../../../runtime/scripts/service-routes.mjs';
import { buildAfterEffectsSyncPlan } from './model/afterEffectsSyncPlan.ts';
import type { SkippedEntry, SyncDocument } from './model/planParts.ts';
import { buildPremiereSyncPlan } from './model/premiereSyncPlan.ts';
import type { SyncStatusStore } from './syncStatus.ts';

export const SYNC_TEXT = {
  premiereNothing: '時間軸上沒有可以同步的影片、圖片或聲音',
  premiereChecking: '檢查 Pr 有沒有連上…',
  noService: '算圖服務沒有回應',
  premiereNotConnected: 'Pr 沒有連上：請先打開 Premiere，並開啟「柯維字卡工作室」面板',
  planRefused: '送出同步計畫失敗',
  premiereTimeout: 'Pr 那邊沒有回應（等了 60 秒）；請確認 Premiere 有開著、面板沒有卡住',
  premiereFailed: '同步失敗：',
  premiereDone: '已同步到 Pr：',
  aeNothing: '時間軸上沒有可以同步的影片、圖片、聲音或文字',
  aeFailed: '同步 AE 失敗：',
  aeUnknown: '不明原因',
} as const;

export interface SyncFlowOptions extends LocalServiceOptions {
  /** Time between reads of Premiere's result (500 ms). */
  readonly pollIntervalMs?: number;
  /** How long to wait for Premiere's result (60 s). */
  readonly resultTimeoutMs?: number;
  /** The plan's revision (the current time in milliseconds when not given). */
  readonly revision?: string;
}

/** The tooltip's lines: what stayed behind, then the application's reminders. */
export function syncDetails(skipped: readonly SkippedEntry[], warnings: readonly string[]): string {
  return [...skipped.map(({ label, reason }) => `沒帶過去：${label}（${reason}）`), ...warnings.map((warning) => `提醒：${warning}`)].join('\n');
}

function countsNote(warnings: number, skipped: number, where: string): string {
  const parts = [...(warnings > 0 ? [`${warnings} 項提醒`] : []), ...(skipped > 0 ? [`${skipped} 項沒帶過去`] : [])];
  return parts.length === 0 ? '' : `（${parts.join('、')}，${where}）`;
}

const textsOf = (value: unknown): readonly string[] => (Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === 'string') : []);
const textOf = (value: unknown): string => (typeof value === 'string' ? value : '');
const failureText = (reason: unknown): string => (reason instanceof Error ? reason.message : String(reason));

function pause(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** A failure whose text is the whole message after the flow's prefix. */
class SyncFailure extends Error {}

export async function runPremiereSync(document: SyncDocument, status: SyncStatusStore, options: SyncFlowOptions = {}): Promise<void> {
  if (status.get().state === 'busy') return;
  status.set({ state: 'busy', message: '', details: '' });
  const plan = buildPremiereSyncPlan(document, options.revision === undefined ? {} : { revision: options.revision });
  const details = syncDetails(plan.skipped, []);
  if (plan.clips.length === 0 && plan.srt === '') {
    status.set({ state: 'error', message: SYNC_TEXT.premiereNothing, details });
    return;
  }
  const fetch = fetchOf(options);
  const base = options.baseUrl ?? RENDER_SERVICE_ORIGIN;
  try {
    status.set({ message: SYNC_TEXT.premiereChecking, details });
    const reply = await fetch(`${base}${SERVICE_ROUTES.premiereSyncStatus}`, { method: 'GET' }).catch(() => undefined);
    if (!reply?.ok) throw new SyncFailure(SYNC_TEXT.noService);
    const connected = await readJsonOrNull(reply);
    if (!isRecord(connected) || connected.panelConnected !== true) {
      status.set({ state: 'error', message: SYNC_TEXT.premiereNotConnected });
      return;
    }
    const sent = await fetch(`${base}${SERVICE_ROUTES.premiereSyncPlan}`, jsonPost(plan));
    if (!sent.ok) throw new SyncFailure(replyErrorText(await readJsonOrNull(sent)) ?? SYNC_TEXT.planRefused);
    status.set({ message: `已送出 ${plan.clips.length} 段到 Pr，等 Pr 建好…` });
    const interval = options.pollIntervalMs ?? 500;
    const deadline = Date.now() + (options.resultTimeoutMs ?? 60_000);
    const resultUrl = `${base}${routePath(SERVICE_ROUTES.premiereSyncResult, { revision: plan.revision })}`;
    for (;;) {
      const polled = await fetch(resultUrl, { method: 'GET' });
      const result = polled.ok ? await readJsonOrNull(polled) : undefined;
      if (isRecord(result)) {
        const warnings = textsOf(result.warnings);
        const message = textOf(result.message);
        const withWarnings = syncDetails(plan.skipped, warnings);
        if (result.ok === true) {
          status.set({
            state: 'done',
            message: `${SYNC_TEXT.premiereDone}${message}${countsNote(warnings.length, plan.skipped.length, '見說明')}`,
            details: withWarnings,
          });
        } else {
          status.set({ state: 'error', message: `${SYNC_TEXT.premiereFailed}${message}`, details: withWarnings });
        }
        return;
      }
      if (Date.now() + interval > deadline) break;
      await pause(interval);
    }
    status.set({ state: 'error', message: SYNC_TEXT.premiereTimeout });
  } catch (reason) {
    status.set({ state: 'error', message: `${SYNC_TEXT.premiereFailed}${failureText(reason)}` });
  }
}

export async function runAfterEffectsSync(document: SyncDocument, status: SyncStatusStore, options: SyncFlowOptions = {}): Promise<void> {
  if (status.get().state === 'busy') return;
  status.set({ state: 'busy', message: '', details: '' });
  const plan = buildAfterEffectsSyncPlan(document);
  if (plan.layers.length === 0) {
    status.set({ state: 'error', message: SYNC_TEXT.aeNothing, details: syncDetails(plan.skipped, []) });
    return;
  }
  try {
    status.set({ message: `送 ${plan.layers.length} 個圖層到 AE，等 AE 建合成…`, details: syncDetails(plan.skipped, []) });
    const response = await fetchOf(options)(`${options.baseUrl ?? RENDER_SERVICE_ORIGIN}${SERVICE_ROUTES.afterEffectsSync}`, jsonPost(plan));
    const reply = await readJsonOrNull(response);
    if (!isRecord(reply)) throw new SyncFailure(SYNC_TEXT.noService);
    const warnings = textsOf(reply.warnings);
    const details = syncDetails(plan.skipped, warnings);
    if (response.ok && reply.ok === true) {
      const name = textOf(reply.compName) || plan.compBaseName;
      const count = typeof reply.layerCount === 'number' ? reply.layerCount : plan.layers.length;
      const note = countsNote(warnings.length, plan.skipped.length, '滑鼠停在按鈕上看');
      status.set({ state: 'done', message: `已在 AE 建好「${name}」，${count} 個圖層${note}`, details });
    } else {
      status.set({ state: 'error', message: `${SYNC_TEXT.aeFailed}${replyErrorText(reply) ?? SYNC_TEXT.aeUnknown}`, details });
    }
  } catch (reason) {
    status.set({ state: 'error', message: `${SYNC_TEXT.aeFailed}${failureText(reason)}` });
  }
}
