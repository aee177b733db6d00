// The action record: one user operation, declared once, that keys, the native menus, the command
// palette, context menus and the Agent command bus all run through the same dispatcher.
import type { DesktopEventName } from '../../../pages/ground/bridge/eventContract.ts';
import type { EditorSession } from '../editor/editorSession.ts';
import type { TimelineEditCommands } from '../timeline/commands/index.ts';
import type { SourceDropRelease } from '../timeline/drops/model/sourceDrop.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import type { ExportPanelStore } from '../../../project/ui/export/state/exportPanelStore.ts';

/**
 * Where a chord is looked up. "editor" is the editor's key map over the whole page; a chord may be
 * bound once per context.
 */
export type KeyContext = 'editor';

/** Arguments an action takes: plain JSON-like values, so the Agent bus can pass them as they come. */
export type ActionArgs = Readonly<Record<string, unknown>>;

/** One key binding of an action: a chord and, where the key means a variant, the arguments it passes. */
export interface KeyBinding {
  readonly chord: string;
  readonly args?: ActionArgs;
  /**
   * The chord of the native menu item's accelerator only: the window hands the key to the menu, which
   * runs the action, so the page's key map does not read it.
   */
  readonly menuOnly?: boolean;
}

/**
 * What an action reads and writes: the services the page has at the moment. The timeline edit
 * commands hold the document, its undo history and the selection; they read the state at the moment
 * they run and write it through their one commit step. An action whose service is missing is
 * disabled. Panels that bring actions of their own add their services here.
 */
export interface ActionContext {
  readonly timeline?: TimelineEditCommands;
  readonly workspace?: WorkspaceActionServices;
  readonly project?: ProjectActionServices;
  /** The editor session: transport, view, markers, In/Out range, tools and selection. */
  readonly editor?: EditorSession;
  /** Dialogs, libraries and tools the root and other panels open; each action needs its own entry. */
  readonly ui?: EditorUiServices;
  /** The export panel's choices and service state; the export actions run while the panel is shown. */
  readonly exportPanel?: ExportPanelStore;
}

/**
 * What the root and the panels offer the actions that open dialogs or reach their features. Each is
 * optional: an action whose entry is missing is disabled until the feature that owns it provides it.
 */
export interface EditorUiServices {
  togglePalette?(): void;
  openPalette?(): void;
  openShortcutSheet?(): void;
  openSettings?(): void;
  openAiWorkbench?(): void;
  showStyleLibrary?(): void;
  /** Opens the caption check dialog (字幕檢查) for the caption named. */
  openCaptionCheck?(clipId: string): void;
  /** The text preset library on its style section, and on its motion section. */
  openTextStyleLibrary?(): void;
  openTextMotionLibrary?(): void;
  /** The apply-text-style dialog for one text clip (the selected one when none is named), on the preset named or the first offered. */
  openTextStyleApply?(clipId?: string, presetId?: string): void;
  /** Opens My Packs, the installed text pack library. */
  openTextPacks?(): void;
  /** Text Studio over the editor for a text clip (the selected one when none is named), on a section ("main/font" by default). */
  openTextStudio?(clipId?: string, section?: string): void;
  toggleAnnotation?(): void;
  insertFreezeFrame?(): void;
  matchFrame?(): void;
  copyClipEffects?(): void;
  pasteClipEffects?(): void;
  /** The timeline's mouse guide, offered by the timeline's hint bar while it is drawn. */
  openMouseGuide?(): void;
  /** The scopes (waveform, RGB parade, vectorscope), offered by the feature that draws them. */
  toggleScopes?(): void;
  /** The Help menu's dialogs, offered by the features that draw them. */
  openOnboarding?(): void;
  checkForUpdate?(): void;
  openProblemReport?(): void;
  writeQuickProblemLog?(): void;
  /** The timeline's handling of source material released over the window, offered while the timeline is drawn. */
  releaseSourceDrop?(release: SourceDropRelease): void;
  /** The voice-over recorder's record button for an audio track, offered while the timeline is drawn. */
  recordVoiceover?(trackId: string): void;
  /** Opens the reframe dialog for the clips whose shape differs from the canvas. */
  openReframeDialog?(): void;
  /** Starts picking the subject of the selected clip's reframe on the monitor. */
  startReframePick?(): void;
  /** After the canvas format changed: resets clips that now match and offers the reframe dialog. */
  offerReframeAfterFormatChange?(project: ProjectDocument, formatLabel: string): void;
  /** The clip dialogs of the clip menu, for the clip named or the selected one. */
  openBeatDetection?(clipId?: string): void;
  openVideoEnhance?(clipId?: string): void;
  /** The media bin's own operations, offered while the bin is drawn. */
  toggleMediaBinAutoTag?(): void;
  addMediaBinAiPictures?(): void;
  openMediaBinSolidCreator?(): void;
  organiseMediaBinAssets?(assetIds: readonly string[], patch: { readonly folder?: string; readonly tags?: readonly string[]; readonly rating?: number }): void;
  /** Opens the Luna camera import panel. */
  openLunaCameraPanel?(): void;
}

/** The project's life-cycle operations, offered by the editor's root. */
export interface ProjectActionServices {
  newProject(): void;
  openProject(): void;
  openRecentProject(path: string): void;
  saveProject(): void;
  saveProjectAs(): void;
  importMedia(copyFiles: boolean): void;
  /** Adds files already on disk to the project's assets (they stay where they are). */
  importMediaPaths?(paths: readonly string[]): Promise<void>;
  openRecoveryDialog(): void;
  /** The asset selected in the media bin, if any. */
  selectedAssetId?(): string | null;
}

/** What the window's workspace offers its actions. */
export interface WorkspaceActionServices {
  applyPreset(presetId: string): void;
  saveBuiltinPreset(presetId: string): void;
  toggleLayoutMode(): void;
  togglePanel(panelId: string): void;
  /** Shows the panel (when it is a known panel id) and brings it to the front. */
  showPanel(panelId: string): void;
}

/**
 * A native menu event that runs an action. `args` reads the event's payload; answering nothing
 * means the payload names nothing the action knows, and the event is ignored.
 */
export interface MenuRoute {
  readonly event: DesktopEventName;
  readonly args?: (payload: unknown) => ActionArgs | undefined;
  /** The log line written when the page cannot listen to the event. */
  readonly listenFailure?: string;
}

export interface ActionRecord {
  /** Unique; the key-action id of the native menu's `act_` items where the action has one. */
  readonly id: string;
  /** The label shown in menus, the palette and the shortcut sheet. */
  readonly label: string;
  readonly keys?: readonly KeyBinding[];
  /** The context the keys belong to; "editor" when not given. */
  readonly keyContext?: KeyContext;
  /** Events of the native menu bar that run this action. */
  readonly menu?: readonly MenuRoute[];
  /** While the action is disabled its keys are not taken, so the page's other handlers get them. */
  readonly passKeyWhenDisabled?: boolean;
  /** Whether the action can run in the current state; always when not given. */
  readonly enabled?: (context: ActionContext) => boolean;
  readonly perform: (context: ActionContext, args: ActionArgs) => void;
}
