// The native preview commands the hook sends, as one object so tests can stand in for the shell.
import {
  nativePreviewAttach,
  nativePreviewDetach,
  nativePreviewPause,
  nativePreviewPlay,
  nativePreviewRefresh,
  nativePreviewSeek,
  nativePreviewSetFrame,
  nativePreviewSetTimeline,
  nativePreviewSetVolume,
  nativePreviewState,
} from '../../../pages/ground/bridge/commands/previewCommands';

export interface NativePreviewFrameArgs {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
  readonly clipX: number;
  readonly clipY: number;
  readonly clipWidth: number;
  readonly clipHeight: number;
  readonly visible: boolean;
}

export interface NativePreviewClient {
  attach(background: readonly [number, number, number]): Promise<boolean>;
  detach(): Promise<void>;
  setTimeline(plan: unknown): Promise<void>;
  play(args: { readonly fromSeconds: number; readonly rate: number }): Promise<void>;
  pause(): Promise<void>;
  seek(args: { readonly seconds: number; readonly exact: boolean }): Promise<void>;
  state(): Promise<unknown>;
  setVolume(args: { readonly volume: number; readonly muted: boolean }): Promise<void>;
  refresh(): Promise<void>;
  setFrame(args: NativePreviewFrameArgs): Promise<void>;
}

/** The commands of the desktop shell. */
export const desktopNativePreviewClient: NativePreviewClient = {
  attach: (background) => nativePreviewAttach(background),
  detach: nativePreviewDetach,
  setTimeline: nativePreviewSetTimeline,
  play: nativePreviewPlay,
  pause: nativePreviewPause,
  seek: nativePreviewSeek,
  state: nativePreviewState,
  setVolume: nativePreviewSetVolume,
  refresh: nativePreviewRefresh,
  setFrame: nativePreviewSetFrame,
};
