// Props of a Text Studio panel for component tests: a project holding the card, the studio at
// frame 0, and every report the panel makes kept in `reports`.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { createNewProject, type ProjectDocument } from '../../../../../project/ui/model/document.ts';
import { EMPTY_TEXT_PRESET_LIBRARY, type TextPresetLibrary } from '../../../../../pages/ui/textPresets/textPresets.ts';
import type { StudioPanelProps } from '../../studioPanel.ts';

export interface PanelReports {
  readonly clips: Clip[];
  readonly sections: string[];
  readonly libraries: TextPresetLibrary[];
}

export function cardClip(extra: Partial<Clip> = {}): Clip {
  return {
    id: 'card',
    assetId: '',
    trackId: 'v2',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 90,
    label: '字卡',
    source: 'user',
    text: '可憐的小狗哭了',
    textStyle: { fontSize: 80, xPercent: 50, yPercent: 50 },
    ...extra,
  } as Clip;
}

export function studioPanelProps(clip: Clip, project: Partial<ProjectDocument> = {}): { readonly props: StudioPanelProps; readonly reports: PanelReports } {
  const reports: PanelReports = { clips: [], sections: [], libraries: [] };
  const document = { ...createNewProject(new Date(0)), fps: 30, clips: [clip], ...project } as ProjectDocument;
  const props: StudioPanelProps = {
    project: document,
    clip,
    cardClip: clip,
    library: EMPTY_TEXT_PRESET_LIBRARY,
    fps: 30,
    canvas: { width: 1920, height: 1080 },
    frame: 0,
    playing: false,
    batchClips: [],
    selectedRange: null,
    onSelectedRangeChange: () => undefined,
    onUpdateClip: (next) => void reports.clips.push(next),
    onUpdateClips: (next) => void reports.clips.push(...next),
    onLibraryChange: (library) => void reports.libraries.push(library),
    onPreviewClip: () => undefined,
    onSelectSection: (id) => void reports.sections.push(id),
    onSeek: () => undefined,
  };
  return { props, reports };
}
