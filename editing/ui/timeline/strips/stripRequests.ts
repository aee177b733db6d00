// The page-wide filmstrip queue and waveform requests over the core's commands.
import { ensureAudioWaveform, generateFilmstrip, isDesktopRuntime } from '../../../../pages/ground/bridge/index.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import type { StripProject } from './ClipStripContext.tsx';
import { createFilmstripQueue } from './model/filmstrip.ts';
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
