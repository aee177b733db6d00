// Reading the program frame for the scopes: the local render service renders the playhead frame of
// the project (titles and effects included) into one of four rotating PNGs in its own output folder,
// the page loads and analyses it. Playhead moves wait for 450 ms of a still playhead; only the latest
// request is shown; a project without clips asks for nothing.
import { exposureStats, scopeStillPath, type ExposureStats, type ScopePicture } from './scopeAnalysis.ts';

/** How long the playhead must rest before its frame is read. */
export const SCOPE_SETTLE_MS = 450;
export const SCOPE_READING = '讀取這一格……';
export const SCOPE_UNREADABLE = '讀不到這一格。';

export interface ScopeReaderServices {
  /** The service's output folder. */
  outputRoot(): Promise<string>;
  /** Renders the program frame to `outputPath`; answers the written path. */
  renderStill(project: unknown, fields: { readonly frame: number; readonly mode: 'program'; readonly outputPath: string }): Promise<string>;
  /** Loads a written picture, 320 pixels wide. */
  loadPicture(path: string): Promise<ScopePicture>;
}

export interface ScopeReading {
  readonly status: string;
  readonly picture?: ScopePicture;
  readonly stats?: ExposureStats;
}

export interface ScopeReader {
  /** Reads the frame now (opening, the refresh button). */
  read(project: { readonly clips: readonly unknown[] }, frame: number): void;
  /** Reads the frame once the playhead has rested for 450 ms. */
  playheadMoved(project: { readonly clips: readonly unknown[] }, frame: number): void;
  /** Stops waiting and drops every answer still on its way. */
  close(): void;
}

function messageOf(reason: unknown): string {
  if (reason instanceof Error && reason.message) return reason.message;
  return typeof reason === 'string' && reason ? reason : SCOPE_UNREADABLE;
}

export function createScopeReader(services: ScopeReaderServices, onReading: (reading: ScopeReading) => void): ScopeReader {
  let requests = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let shown: ScopeReading = { status: '' };
  const publish = (next: ScopeReading) => {
    shown = next;
    onReading(next);
  };
  const cancelWait = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };

  async function readNow(project: { readonly clips: readonly unknown[] }, frame: number): Promise<void> {
    if (project.clips.length === 0) return;
    requests += 1;
    const request = requests;
    publish({ ...shown, status: SCOPE_READING });
    try {
      const outputPath = scopeStillPath(await services.outputRoot(), request);
      const written = await services.renderStill(project, { frame: Math.max(0, Math.round(frame)), mode: 'program', outputPath });
      if (request !== requests) return;
      const picture = await services.loadPicture(written || outputPath);
      if (request !== requests) return;
      publish({ status: '', picture, stats: exposureStats(picture) });
    } catch (reason) {
      // The previous scope stays; the footer says why this frame could not be read.
      if (request === requests) publish({ ...shown, status: messageOf(reason) });
    }
  }

  return {
    read(project, frame) {
      cancelWait();
      void readNow(project, frame);
    },
    playheadMoved(project, frame) {
      cancelWait();
      timer = setTimeout(() => {
        timer = undefined;
        void readNow(project, frame);
      }, SCOPE_SETTLE_MS);
    },
    close() {
      cancelWait();
      requests += 1;
    },
  };
}
