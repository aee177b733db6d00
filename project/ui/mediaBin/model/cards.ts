// What an asset card of the media bin shows, and AI Gen library entries turned into project assets.
import type { Asset } from '../../model/assets';
import type { ProjectDocument } from '../../model/document';
import { stampUpdatedAt } from '../../model/document';
import { resolveProjectPath } from '../../model/mediaPaths';
import { isFiniteNumber, isRecord } from '../../model/records';
import { formatTimecode } from '../../model/timeDisplay';

export function typeBadge(asset: Asset): string {
  if (asset.type === 'subtitle' || asset.generatedKind === 'text') return 'TEXT';
  if (asset.type === 'audio' || asset.generatedKind === 'music') return 'AUDIO';
  if (asset.type === 'generated') return 'AI';
  return asset.type.toUpperCase();
}

export function lengthBadge(asset: Asset, projectFps: number): string {
  const fps = projectFps > 0 ? projectFps : 30;
  return formatTimecode(Math.max(1, Math.round(asset.durationFrames)), fps);
}

function fpsText(fps: number): string {
  return Number.isInteger(fps) ? String(fps) : fps.toFixed(2);
}

export function metaLine(asset: Asset, projectFps: number): string {
  if (asset.type === 'audio' || asset.generatedKind === 'music') {
    const streams = Array.isArray(asset.audioStreams) ? asset.audioStreams.filter(isRecord) : [];
    if (streams.length === 0) return '音訊';
    return streams
      .map((stream) => {
        const parts = [typeof stream.codecName === 'string' && stream.codecName ? stream.codecName : 'audio'];
        if (isFiniteNumber(stream.channels)) parts.push(`${stream.channels}ch`);
        if (isFiniteNumber(stream.sampleRate)) parts.push(`${stream.sampleRate}Hz`);
        return parts.join(' ');
      })
      .join(' / ');
  }
  if (asset.type === 'subtitle' || asset.generatedKind === 'text') return '文字';
  const size = isFiniteNumber(asset.width) && isFiniteNumber(asset.height) ? `${asset.width}x${asset.height}` : '--';
  const fps = asset.fps > 0 ? asset.fps : projectFps > 0 ? projectFps : undefined;
  return `${size} · ${fps === undefined ? '--' : fpsText(fps)} fps`;
}

/** The file that shows the asset's picture: its waveform or thumbnail, else an image file itself. */
export function thumbnailPath(asset: Asset, projectRoot: unknown): string | undefined {
  const root = typeof projectRoot === 'string' && projectRoot ? projectRoot : undefined;
  const audio = asset.type === 'audio' || asset.generatedKind === 'music';
  const candidates = audio ? [asset.waveformPath, asset.thumbnailPath] : [asset.thumbnailPath];
  for (const candidate of candidates) {
    if (typeof candidate === 'string' && candidate.trim()) return resolveProjectPath(candidate.trim(), root);
  }
  const picture = asset.type === 'image' || (asset.type === 'generated' && asset.generatedKind === 'image');
  if (picture && typeof asset.path === 'string' && asset.path && !asset.path.startsWith('generated://')) return resolveProjectPath(asset.path, root);
  return undefined;
}

export function placeholderSymbol(asset: Asset): string {
  if (asset.type === 'audio' || asset.generatedKind === 'music') return '⌁';
  if (asset.type === 'image' || asset.type === 'generated') return '▧';
  return '▶';
}

/** One entry of the AI Gen catalog view. */
export interface AiGenEntry {
  readonly id: string;
  readonly libraryId: string;
  readonly name: string;
  readonly path: string;
  readonly sourcePath?: string;
  readonly [key: string]: unknown;
}

export interface AiGenCatalogView {
  readonly activeLibraryId: string;
  readonly libraries: readonly { readonly id: string; readonly name: string }[];
  readonly assets: readonly AiGenEntry[];
}

export function readCatalogView(value: unknown): AiGenCatalogView {
  const record = isRecord(value) ? value : {};
  const libraries = (Array.isArray(record.libraries) ? record.libraries : [])
    .filter(isRecord)
    .map((library) => ({ id: String(library.id ?? ''), name: String(library.name ?? '') }));
  const assets = (Array.isArray(record.assets) ? record.assets : []).filter(
    (entry): entry is AiGenEntry => isRecord(entry) && typeof entry.id === 'string' && typeof entry.libraryId === 'string' && typeof entry.path === 'string',
  );
  return { activeLibraryId: typeof record.activeLibraryId === 'string' ? record.activeLibraryId : '', libraries, assets };
}

/** The library the catalog names active, else the first one. */
export function activeLibraryId(view: AiGenCatalogView | undefined): string | undefined {
  if (!view) return undefined;
  return view.libraries.find((library) => library.id === view.activeLibraryId)?.id ?? view.libraries[0]?.id;
}

/** The project's asset for a library entry: the one with its id, else the entry copied in as a picture. */
export function ensureAiGenAsset(project: ProjectDocument, entry: AiGenEntry, now: Date = new Date()): { readonly project: ProjectDocument; readonly assetId: string } {
  if (project.assets.some((asset) => asset.id === entry.id)) return { project, assetId: entry.id };
  const fps = project.fps > 0 ? project.fps : 30;
  const asset = {
    ...entry,
    type: 'generated',
    generatedKind: 'image',
    sourcePath: entry.sourcePath ?? entry.path,
    storage: 'referenced',
    fps,
    durationFrames: Math.max(1, Math.round(fps * 5)),
    durationSeconds: 5,
  } as unknown as Asset;
  return { project: stampUpdatedAt({ ...project, assets: [...project.assets, asset] }, now), assetId: entry.id };
}
