// The page-wide filmstrip queue and waveform requests over the core's commands.
import { ensureAudioWaveform, generateFilmstrip, isDesktopRuntime } from '../../../../pages/ground/bridge/index.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import type { StripProject } from './ClipStripContext.tsx';
import { createFilmstripQueue } from './model/filmstrip.ts';
import { createScrollRest } from './model/scrollRest.ts';
import { createWaveformRequests } from './model/waveform.ts';

export const filmstripQueue = createFilmstripQueue<StripProject>((request) =>
  generateFilmstrip({
    project: request.project as unknown as ProjectDocument,
    sourcePath: request.sourcePath,
    assetId: request.assetId,
    frameCount: request.frameCount,
    clipInFrame: request.clipInFrame,
    clipOutFrame: request.clipOutFrame,
  }),
);

export const waveformRequests = createWaveformRequests(
  (args) => ensureAudioWaveform(args),
  () => isDesktopRuntime(),
);

/** Filmstrips come from the core: only inside the desktop shell. */
export function filmstripsAvailable(): boolean {
  return isDesktopRuntime();
}

/** How long the timeline must stay still before blocks that came into view ask for their filmstrips. */
export const STRIP_SCROLL_REST_MS = 120;

/** The timeline panel notes its scrolls and wheel zooms here; filmstrip requests wait for it to rest. */
export const stripScrollRest = createScrollRest(STRIP_SCROLL_REST_MS);
