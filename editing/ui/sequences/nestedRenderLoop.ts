// The background loop that keeps nested clips' pictures current: a while after the last change of
// the document, every nested asset whose sequence content changed since its last render (and is not
// the sequence being edited) is rendered on the local service, probed and put in place without an
// undo step. A failed content key is not tried again until the content changes; a render that runs
// for an hour is given up and its job cancelled on the service.
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { sequenceView } from '../../../project/ui/model/sequences.ts';
import type { RenderJob, RenderOptions } from '../../../pages/ui/render/renderRequests.ts';
import { applyNestedRender, nestedContentKey, nestedRenderProject } from './model/nesting.ts';
import type { BackgroundTone } from './backgroundToast.ts';
import { backgroundPass, wait } from './backgroundPass.ts';

export interface NestedRenderServices {
  renderFull(project: unknown, format: 'mov', options: RenderOptions): Promise<RenderJob>;
  getRenderJob(id: string): Promise<RenderJob>;
  cancelRenderJob(id: string): Promise<unknown>;
  probeMedia(path: string, fps: number): Promise<unknown>;
}

export interface NestedRenderHost {
  getProject(): ProjectDocument;
  /** Puts a finished render into the current document (no undo step). */
  updateProject(update: (current: ProjectDocument) => ProjectDocument): void;
  status(text: string, tone: BackgroundTone): void;
  readonly services: NestedRenderServices;
}

export const NESTED_RENDER_DELAY_MS = 800;
export const NESTED_RENDER_POLL_MS = 1000;
export const NESTED_RENDER_GIVE_UP_MS = 3_600_000;

export interface NestedRenderLoop {
  /** Restarts the wait before the next pass (a burst of edits starts at most one pass). */
  documentChanged(): void;
  dispose(): void;
}

function cacheFolder(project: ProjectDocument): string | undefined {
  if (typeof project.cacheFolderPath === 'string' && project.cacheFolderPath !== '') return project.cacheFolderPath.replace(/\/+$/, '');
  if (typeof project.projectRootPath === 'string' && project.projectRootPath !== '') return `${project.projectRootPath.replace(/\/+$/, '')}/cache`;
  return undefined;
}

const displayName = (name: string) => name.replace(/^巢狀：/, '');

export function createNestedRenderLoop(host: NestedRenderHost): NestedRenderLoop {
  const running = new Set<string>();
  const failed = new Set<string>();
  const trigger = backgroundPass(pass, NESTED_RENDER_DELAY_MS);
  const disposed = trigger.disposed;

  async function render(assetId: string, name: string, sequenceId: string, key: string, project: ProjectDocument): Promise<void> {
    running.add(assetId);
    host.status(`巢狀片段「${name}」算圖中…（算好會自動換上）`, 'working');
    try {
      const folder = cacheFolder(project);
      const options: RenderOptions = {
        codec: 'prores',
        quality: 'high',
        matchPreview: false,
        loudnorm: false,
        fileName: `nest_${sequenceId}_${key}`,
        ...(folder === undefined ? {} : { outputDirectory: `${folder}/nested` }),
      };
      const started = Date.now();
      let job = await host.services.renderFull(nestedRenderProject(project, sequenceId), 'mov', options);
      while (job.status === 'queued' || job.status === 'running') {
        if (Date.now() - started >= NESTED_RENDER_GIVE_UP_MS) {
          // The service would go on rendering for nobody: stop it there too.
          await host.services.cancelRenderJob(job.id).catch(() => undefined);
          throw new Error('算太久了，先停下來。');
        }
        await wait(NESTED_RENDER_POLL_MS);
        if (disposed()) return;
        job = await host.services.getRenderJob(job.id);
      }
      if (job.status !== 'succeeded' || typeof job.outputPath !== 'string' || job.outputPath === '') throw new Error(job.error || '算圖沒有完成。');
      const outputPath = job.outputPath;
      const probed = await host.services.probeMedia(outputPath, project.fps).catch(() => undefined);
      const probe = typeof probed === 'object' && probed !== null ? { ...(probed as Record<string, unknown>), path: outputPath } : { path: outputPath };
      if (disposed()) return;
      host.updateProject((current) => applyNestedRender(current, assetId, probe, key));
      host.status(`巢狀片段「${name}」已更新。`, 'done');
    } catch (error) {
      failed.add(`${assetId}\u0000${key}`);
      const message = error instanceof Error && error.message !== '' ? error.message : '算圖沒有完成。';
      host.status(`巢狀片段「${name}」算圖失敗：${message}`, 'error');
    } finally {
      running.delete(assetId);
    }
  }

  function pass(): void {
    if (disposed()) return;
    const project = host.getProject();
    const activeId = sequenceView(project).activeId;
    for (const asset of project.assets) {
      const sequenceId = typeof asset.nestedSequenceId === 'string' ? asset.nestedSequenceId : undefined;
      if (sequenceId === undefined || running.has(asset.id) || sequenceId === activeId) continue;
      const key = nestedContentKey(project, sequenceId);
      if (key === undefined || key === asset.nestedRenderKey || failed.has(`${asset.id}\u0000${key}`)) continue;
      if ((nestedRenderProject(project, sequenceId)?.clips.length ?? 0) === 0) continue;
      void render(asset.id, displayName(asset.name), sequenceId, key, project);
    }
  }

  return { documentChanged: trigger.documentChanged, dispose: trigger.dispose };
}
