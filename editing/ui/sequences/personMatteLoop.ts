// The background loop that gets person-cutout clips their mattes: a while after each change of the
// document, the active sequence's clips whose cutout has no matte covering them are grouped by
// asset, one job per asset covers the union of their source ranges, and the finished matte is
// written into every clip it covers without an undo step. A failed range is not asked again until
// the page reloads; a wider range is a new request.
import { attachPersonMatte, clipsNeedingMattes, personMattePath } from '../../../project/ui/model/personCutout.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import type { BackgroundTone } from './backgroundToast.ts';
import { backgroundPass, wait } from './backgroundPass.ts';

export interface PersonMatteJob {
  readonly id: string;
  readonly status: string;
  readonly progress?: number;
  readonly outputPath?: string;
  readonly error?: string;
}

export interface PersonMatteServices {
  start(body: { path: string; outputPath: string; start: number; duration: number; quality: 'balanced' }): Promise<unknown>;
  get(id: string): Promise<unknown>;
}

export interface PersonMatteHost {
  getProject(): ProjectDocument;
  updateProject(update: (current: ProjectDocument) => ProjectDocument): void;
  status(text: string, tone: BackgroundTone): void;
  readonly services: PersonMatteServices;
}

export const PERSON_MATTE_DELAY_MS = 600;
export const PERSON_MATTE_POLL_MS = 1000;
export const UNSAVED_PROJECT_MESSAGE = '人物去背：先存一次專案（遮罩要放在專案資料夾）。';

function asJob(reply: unknown): PersonMatteJob {
  const record = typeof reply === 'object' && reply !== null ? (reply as Record<string, unknown>) : {};
  return {
    id: typeof record.id === 'string' ? record.id : '',
    status: typeof record.status === 'string' ? record.status : '',
    progress: typeof record.progress === 'number' ? record.progress : undefined,
    outputPath: typeof record.outputPath === 'string' ? record.outputPath : undefined,
    error: typeof record.error === 'string' ? record.error : undefined,
  };
}

/** The loop of one editor page: the assets with a job under way and the ranges that failed. */
export function createPersonMatteLoop(host: PersonMatteHost) {
  const inProgress = new Set<string>();
  const failed = new Set<string>();
  const trigger = backgroundPass(pass, PERSON_MATTE_DELAY_MS);
  const disposed = trigger.disposed;

  async function run(assetId: string, assetPath: string, label: string, first: number, end: number, outputPath: string, fps: number, key: string): Promise<void> {
    inProgress.add(assetId);
    const working = (suffix: string) => host.status(`「${label}」人物去背計算中…${suffix}（可以繼續剪，好了會自動套上）`, 'working');
    working('');
    try {
      let job = asJob(await host.services.start({ path: assetPath, outputPath, start: first / fps, duration: Math.max(1, end - first) / fps, quality: 'balanced' }));
      let percent = Math.floor((job.progress ?? 0) * 100);
      while (job.status === 'running') {
        await wait(PERSON_MATTE_POLL_MS);
        if (disposed()) return;
        job = asJob(await host.services.get(job.id));
        const next = Math.floor((job.progress ?? 0) * 100);
        if (job.status === 'running' && next !== percent) working(` ${next}%`);
        percent = next;
      }
      if (job.status !== 'succeeded' || !job.outputPath) throw new Error(job.error || '沒有完成。');
      const matte = { path: job.outputPath, sourceInFrame: first, sourceOutFrame: end };
      host.updateProject((current) => attachPersonMatte(current, assetId, matte));
      host.status(`「${label}」人物去背好了。`, 'done');
    } catch (error) {
      failed.add(key);
      host.status(`人物去背失敗：${error instanceof Error && error.message !== '' ? error.message : '沒有完成。'}`, 'error');
    } finally {
      inProgress.delete(assetId);
    }
  }

  function pass(): void {
    if (disposed()) return;
    const project = host.getProject();
    const needing = clipsNeedingMattes(project);
    const fps = project.fps >= 1 ? project.fps : 1;
    for (const clip of needing) {
      const same = needing.filter((entry) => entry.assetId === clip.assetId);
      const first = Math.max(0, Math.min(...same.map((entry) => entry.sourceInFrame)));
      const end = Math.max(...same.map((entry) => entry.sourceOutFrame));
      const key = `${clip.assetId}:${first}:${end}`;
      if (inProgress.has(clip.assetId) || failed.has(key)) continue;
      const outputPath = personMattePath(project, clip.assetId, first, end);
      if (outputPath === undefined) {
        host.status(UNSAVED_PROJECT_MESSAGE, 'error');
        failed.add(key);
        continue;
      }
      const assetPath = project.assets.find((asset) => asset.id === clip.assetId)?.path ?? '';
      void run(clip.assetId, assetPath, clip.label, first, end, outputPath, fps, key);
    }
  }

  return { documentChanged: trigger.documentChanged, dispose: trigger.dispose };
}
