// What the preview plan writer reads besides the project: canvas, render limit, the resolvers of a
// clip's transform and gain at a frame, and the files other parts of the page have made.
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { ClipTransform } from '../../../project/ui/model/clipTransform.ts';

/** A ready file (or chunk of one) that holds a clip's pre-rendered plug-in effects, in source seconds. */
export interface PluginPreviewChunk {
  readonly status: string;
  readonly path?: string;
  readonly rangeStart: number;
  readonly rangeEnd: number;
}

export interface PluginPreviewFile extends PluginPreviewChunk {
  readonly chunks?: readonly PluginPreviewChunk[];
}

/** One scanned exec plug-in folder as the plug-in registry lists it. */
export interface EffectPluginInfo {
  readonly manifest: unknown;
  readonly dir: string;
  readonly available: boolean;
  readonly error: string | null;
  readonly revision: string | null;
  readonly shader: boolean;
}

export type TransformResolver = (clip: Clip, frame: number) => ClipTransform;
export type AudioVolumeResolver = (clip: Clip, frame: number) => number;

export interface PreviewPlanOptions {
  readonly canvasWidth: number;
  readonly canvasHeight: number;
  /** Longest render side allowed; 1920 when missing. */
  readonly maxRenderDimension?: number;
  readonly resolveTransform?: TransformResolver;
  readonly resolveAudioVolume?: AudioVolumeResolver;
  /** Clip id → the clip's rendered text card. */
  readonly textCardFiles?: { readonly [clipId: string]: string | undefined };
  /** Clip id → the clip's processed sound. */
  readonly audioProcessedFiles?: { readonly [clipId: string]: string | undefined };
  readonly pluginPreviewFiles?: { readonly [clipId: string]: PluginPreviewFile | undefined };
  /** Plug-in id → its registry entry. */
  readonly effectPlugins?: { readonly [pluginId: string]: EffectPluginInfo | undefined };
  /**
   * The monitor's preview quality: videos with a proxy play from it when the quality prefers
   * proxies. Without it (an export) every video is read from its own file.
   */
  readonly previewQuality?: unknown;
}
