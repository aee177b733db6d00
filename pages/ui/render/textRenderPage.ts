// The text-render page's one job: keep the project it is sent and draw one text card at one frame
// into its root on a transparent background, then answer the card's markup, which the host that
// photographs the page also uses as the frame's signature.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { canvasSizeForStyleGuide, type StyleGuideCanvas } from '../../../project/ui/model/canvas.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { clipTransformAt, textStyleAt } from '../clipState/index.ts';
import { expandGraphicLayers } from '../textCards/graphicLayers.ts';
import { textOverlayElement } from '../textCards/textCardRenderer.ts';
import { toMarkup } from '../textPaint/markup.ts';

/** The part of a project the page reads. */
interface RenderProject {
  readonly fps?: unknown;
  readonly styleGuide?: StyleGuideCanvas;
  readonly clips?: unknown;
  readonly assets?: unknown;
}

/** Where the card is drawn: an element the page sizes and fills. */
export interface RenderRoot {
  innerHTML: string;
  readonly style: { width: string; height: string };
}

export interface TextRenderPage {
  handle(raw: string): Promise<string>;
}

/** Untrimmed timing the service may give a card: each key replaces the clip's own while it is drawn. */
function untrimmed(clip: Clip): Clip {
  const stored = clip.renderUntrimmed;
  if (!isRecord(stored)) return clip;
  const next: Record<string, unknown> = { ...clip };
  for (const key of ['timelineStartFrame', 'sourceInFrame', 'sourceOutFrame', 'motion'] as const) if (stored[key] !== undefined) next[key] = stored[key];
  return next as Clip;
}

function positive(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : undefined;
}

// A fill picture the host sends with a frame: PNG data only, so a card never loads from elsewhere.
const FILL_PICTURE = /^data:image\/png;base64,[A-Za-z0-9+/]+=*$/;

/**
 * The pictures of media fills at this frame, by asset id, as the frame request carries them; and
 * the project's assets that have one. A fill whose picture is missing is left to the plain letters.
 */
function fillPictures(project: RenderProject, request: Record<string, unknown>): { readonly urls: ReadonlyMap<string, string>; readonly assets: readonly Asset[] } {
  const urls = new Map<string, string>();
  if (isRecord(request.mediaFills)) for (const [id, url] of Object.entries(request.mediaFills)) if (typeof url === 'string' && FILL_PICTURE.test(url)) urls.set(id, url);
  const assets = Array.isArray(project.assets) ? (project.assets.filter((asset) => isRecord(asset) && urls.has(String(asset.id))) as unknown as Asset[]) : [];
  return { urls, assets };
}

function fillAssetId(style: unknown): string | undefined {
  return isRecord(style) && isRecord(style.mediaFill) && style.mediaFill.enabled === true && typeof style.mediaFill.assetId === 'string'
    ? style.mediaFill.assetId
    : undefined;
}

/** The laid-out size of each drawn clip's text stack, by clip id. */
export type MeasuredStacks = ReadonlyMap<string, { readonly width: number; readonly height: number }>;

/**
 * The card markup of a frame request against a project; throws the page's messages. With the text
 * stacks as the page measured them, layers sized to the text (textures, glow and shadow margins)
 * take their measured sizes instead of the estimate.
 */
export function renderFrameMarkup(project: RenderProject, request: Record<string, unknown>, root: RenderRoot, measured?: MeasuredStacks): string {
  const clips = Array.isArray(project.clips) ? (project.clips.filter(isRecord) as unknown as Clip[]) : [];
  const sought = typeof request.parentId === 'string' && request.parentId !== '' ? request.parentId : String(request.clipId ?? '');
  const found = clips.find((clip) => clip.id === sought);
  if (!found) throw new Error(`text-render: clip not found ${sought}`);
  const offset = Math.max(0, Math.round(Number(request.frameOffset) || 0));
  const frame = found.timelineStartFrame + offset;
  const drawn = untrimmed(found);
  const layers = expandGraphicLayers(drawn);
  const chosen = request.allLayers === true ? layers : [layers.find((clip) => clip.id === request.clipId) ?? drawn];
  const canvas = canvasSizeForStyleGuide(project.styleGuide);
  const width = positive(request.width);
  const height = positive(request.height);
  const scale = width !== undefined && height !== undefined ? Math.min(width / canvas.width, height / canvas.height) : 1;
  const fps = positive(project.fps) ?? 30;
  root.style.width = `${width ?? canvas.width}px`;
  root.style.height = `${height ?? canvas.height}px`;
  const pictures = fillPictures(project, request);
  const markup = chosen
    .map((clip) => {
      const style = textStyleAt(clip, frame);
      const fillUrl = pictures.urls.get(fillAssetId(style) ?? '');
      return toMarkup(
        textOverlayElement({
          canvasSize: canvas,
          clip,
          fps,
          playheadFrame: frame,
          previewScale: scale,
          style,
          text: typeof clip.text === 'string' ? clip.text : typeof clip.label === 'string' ? clip.label : '',
          transform: clipTransformAt(clip, frame, { fps }),
          ...(measured?.get(clip.id) ? { measuredSize: measured.get(clip.id) } : {}),
          ...(fillUrl ? { projectAssets: pictures.assets, mediaFillUrl: fillUrl } : {}),
        }),
      );
    })
    .join('');
  if (root.innerHTML !== markup) root.innerHTML = markup;
  return markup;
}

/**
 * The page's handler. `settle` runs after each frame is drawn and resolves once fonts, generated
 * images and the layout are stable, so the host never photographs a card that is still changing.
 * `measure`, when given, reads the drawn text stacks; the frame is then drawn again at those sizes.
 */
export function createTextRenderPage(root: RenderRoot, settle: () => Promise<void>, measure?: () => MeasuredStacks): TextRenderPage {
  let project: RenderProject | undefined;
  return {
    async handle(raw: string): Promise<string> {
      const request: unknown = JSON.parse(raw);
      const type = isRecord(request) && typeof request.type === 'string' ? request.type : undefined;
      if (type === 'project') {
        project = isRecord(request) && isRecord(request.project) ? (request.project as RenderProject) : {};
        return 'ok';
      }
      if (type !== 'frame') throw new Error(`unknown request ${type ?? 'invalid'}`);
      if (!project) throw new Error('text-render: project not loaded');
      renderFrameMarkup(project, request as Record<string, unknown>, root);
      const measured = measure?.();
      if (measured && measured.size > 0) renderFrameMarkup(project, request as Record<string, unknown>, root, measured);
      await settle();
      return root.innerHTML;
    },
  };
}
