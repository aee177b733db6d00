// The studio's own stage component playing the bench card: mounted once in a 1080p host, then given
// the next timeline frame at every animation frame, as the studio's playback clock does.
import { createElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import type { Clip } from '../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../project/ui/model/document.ts';
import { StudioStage } from '../../titles/ui/textStudio/frame/components/StudioStage/StudioStage.tsx';
import { buildStudioTree, DEFAULT_STUDIO_SECTION, resolveStudioSection } from '../../titles/ui/textStudio/index.ts';

export interface StageHost {
  /** Draws one timeline frame; answers the milliseconds React took to render and commit it. */
  draw(frame: number): number;
  /** What the stage drew, to tell frames apart. */
  snapshot(): string;
  /** The text on the stage. */
  text(): string;
  remove(): void;
}

const ignore = () => undefined;

export function mountStudioStage(card: Clip, canvas: { readonly width: number; readonly height: number }, fps: number): StageHost {
  const host = document.createElement('div');
  host.style.cssText = `position: relative; display: flex; width: ${canvas.width}px; height: ${canvas.height}px; overflow: hidden`;
  document.body.append(host);
  const project = {
    id: 'studio-bench',
    name: 'bench',
    fps,
    styleGuide: { aspectRatio: '16:9', canvasSize: canvas },
    tracks: [{ id: 'v2', type: 'video', name: 'V2' }],
    assets: [],
    clips: [card],
    markers: [],
    softwareSettings: {},
  } as unknown as ProjectDocument;
  const node = resolveStudioSection(buildStudioTree(card), DEFAULT_STUDIO_SECTION);
  if (!node) throw new Error('the card has no main/font node');
  const root = createRoot(host);
  const props = (frame: number) => ({
    project,
    card,
    canvas,
    fps,
    frame,
    playing: true,
    node,
    onSelectSection: ignore,
    onUpdateCard: ignore,
    onPreviewCard: ignore,
    onPause: ignore,
    inlineEditing: false,
    onInlineEditingChange: ignore,
  });
  return {
    draw(frame) {
      const start = performance.now();
      flushSync(() => root.render(createElement(StudioStage, props(frame))));
      void host.getBoundingClientRect().width;
      return performance.now() - start;
    },
    snapshot: () => host.innerHTML,
    text: () => host.textContent ?? '',
    remove() {
      root.unmount();
      host.remove();
    },
  };
}
