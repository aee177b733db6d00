// The export panel's state: the user's choices (scope, purpose, sizes, colour, loudness, quality,
// still format, file name, folder) and what the panel knows of the render service. The panel writes
// its choices here and draws from here; the export actions read them here and run against the
// page's sources (the open project, the selection and marks, the render client and the native
// commands). While no panel is shown the actions are disabled; a panel shown again starts afresh.
import type { ProjectDocument } from '../../model/document.ts';
import type { JsonRecord } from '../../model/records.ts';
import { defaultFileName, type ExportTarget, type ServiceStatusView } from '../model/exportModel.ts';
import type { FrameExportReport, FrameExportRequest, StillFormat } from '../model/frameExport.ts';
import { DEFAULT_QUALITY, type PurposeId, type QualityId } from '../model/presets.ts';
import type { ExportRenderClient } from '../model/requests.ts';
import { readDirectory, readLoudnorm, readPurpose, type ExportStorage } from '../model/storage.ts';

/** The native commands the export uses: the folder dialog and revealing a file. */
export interface ExportCommands {
  readonly isDesktop: () => boolean;
  readonly chooseExportDirectory: (initialPath: string | null) => Promise<string | null>;
  readonly revealInFinder: (path: string) => Promise<void>;
}

export interface ExportChoices {
  readonly target: ExportTarget;
  readonly quality: QualityId;
  readonly purposeId: PurposeId;
  /** Extra aspect ids in the order they were checked. */
  readonly extraAspects: readonly string[];
  readonly matchPreview: boolean;
  readonly gpuToggle: boolean;
  readonly loudnorm: boolean;
  readonly stillFormat: StillFormat;
  readonly fileName: string;
  /** The folder the user chose; empty for the service's default. */
  readonly chosenDirectory: string;
}

export interface ExportPanelState extends ExportChoices {
  /** A panel is shown; the actions run only then. */
  readonly mounted: boolean;
  readonly status: ServiceStatusView | undefined;
  readonly checking: boolean;
  readonly errorLine: string;
  /** An export's requests are being sent. */
  readonly starting: boolean;
  /** The frame export asked for last; busy until its report arrives. */
  readonly frameRequestId: number | undefined;
}

/** What the export reads and reaches outside its own state. */
export interface ExportPanelSources {
  project(): ProjectDocument;
  selection(): { readonly selectedClipId: string | null; readonly selectedClipIds: readonly string[] };
  marks(): { readonly inFrame: number | null; readonly outFrame: number | null };
  /** Stores an answered job in the project's `renderJobs` (merged by id). */
  storeJob(job: JsonRecord): void;
  /** Exports the program frame at the playhead (rendered by the service) and reports it to the frame channel. */
  requestFrameExport(request: FrameExportRequest): void;
  lastFrameExport(): FrameExportReport | undefined;
  readonly client: ExportRenderClient;
  readonly commands: ExportCommands;
  /** Where the remembered choices live; the page's storage when absent. */
  readonly storage?: ExportStorage;
  now(): number;
}

export interface ExportPanelStore {
  readonly sources: ExportPanelSources;
  getState(): ExportPanelState;
  subscribe(listener: () => void): () => void;
  update(patch: Partial<ExportPanelState>): void;
  /** A panel is shown. */
  open(): void;
  /** The panel is gone: the actions are disabled and the next panel starts from the defaults. */
  close(): void;
}

function freshState(sources: ExportPanelSources): ExportPanelState {
  return {
    target: 'full_timeline',
    quality: DEFAULT_QUALITY,
    purposeId: readPurpose(sources.storage),
    extraAspects: [],
    matchPreview: true,
    gpuToggle: true,
    loudnorm: readLoudnorm(sources.storage),
    stillFormat: 'png',
    fileName: defaultFileName(sources.project().name, 'full_timeline'),
    chosenDirectory: readDirectory(sources.storage),
    mounted: false,
    status: undefined,
    checking: true,
    errorLine: '',
    starting: false,
    frameRequestId: undefined,
  };
}

export function createExportPanelStore(sources: ExportPanelSources): ExportPanelStore {
  let state = freshState(sources);
  const listeners = new Set<() => void>();
  const set = (next: ExportPanelState): void => {
    state = next;
    for (const listener of [...listeners]) listener();
  };
  return {
    sources,
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    update(patch) {
      const keys = Object.keys(patch) as (keyof ExportPanelState)[];
      if (keys.every((key) => Object.is(state[key], patch[key]))) return;
      set({ ...state, ...patch });
    },
    open() {
      if (!state.mounted) set({ ...state, mounted: true });
    },
    close() {
      set(freshState(sources));
    },
  };
}
