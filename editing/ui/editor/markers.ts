// Marker operations and the marker index's filter and deletion plan. Markers never change clips,
// tracks or playback; every change of the list is one undo step through `commitProjectMarkers`.
import { makeMarker, type Marker, type MarkerColor } from '../../../project/ui/model/markers.ts';
import type { TimelineEditCommands } from '../timeline/commands/index.ts';
import type { EditorViewState } from './editorView.ts';

export const MARKER_COLOR_NAMES: Readonly<Record<MarkerColor, string>> = { yellow: '黃色', red: '紅色', green: '綠色', blue: '藍色' };

export function markerColorName(color: unknown): string {
  return MARKER_COLOR_NAMES[color as MarkerColor] ?? MARKER_COLOR_NAMES.yellow;
}

export function markerSourceName(source: unknown): string {
  return source === 'ai' ? 'AI' : '人工';
}

const byFrameThenCreated = (a: Marker, b: Marker): number => a.frame - b.frame || (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0);

export interface MarkerFilter {
  readonly query: string;
  readonly colors: readonly MarkerColor[];
  readonly source: 'all' | 'user' | 'ai';
}

/** The markers the index shows: chosen colours (all when none), the source, and a query over names and notes. */
export function filterMarkers(markers: readonly Marker[], filter: MarkerFilter): readonly Marker[] {
  const query = filter.query.trim().toLocaleLowerCase();
  return markers
    .filter((marker) => filter.colors.length === 0 || filter.colors.includes(marker.color))
    .filter((marker) => filter.source === 'all' || marker.source === filter.source)
    .filter((marker) => {
      if (query === '') return true;
      const texts = [marker.label, marker.note ?? '', String(marker.color), markerColorName(marker.color), String(marker.source), markerSourceName(marker.source)];
      return texts.some((text) => text.toLocaleLowerCase().includes(query));
    })
    .sort(byFrameThenCreated);
}

export interface MarkerDeletionPlan {
  readonly selected: readonly Marker[];
  readonly remaining: readonly Marker[];
  readonly missingIds: readonly string[];
}

export function markerDeletionPlan(markers: readonly Marker[], ids: readonly string[]): MarkerDeletionPlan {
  const chosen = new Set(ids);
  const present = new Set(markers.map((marker) => marker.id));
  return {
    selected: markers.filter((marker) => chosen.has(marker.id)).sort(byFrameThenCreated),
    remaining: markers.filter((marker) => !chosen.has(marker.id)),
    missingIds: [...chosen].filter((id) => !present.has(id)),
  };
}

/** Hours, minutes, seconds and frames, two digits each at least; hours are not wrapped. */
export function markerTimecode(frame: number, fps: number): string {
  const rate = Math.max(1, Math.round(fps));
  const whole = Math.max(0, Math.round(frame));
  const seconds = Math.floor(whole / rate);
  const parts = [Math.floor(seconds / 3600), Math.floor(seconds / 60) % 60, seconds % 60, whole % rate];
  return parts.map((part) => String(part).padStart(2, '0')).join(':');
}

export interface MarkerHost {
  readonly timeline: TimelineEditCommands;
  readonly view: EditorViewState;
  movePlayhead(frame: number): void;
  changed(): void;
}

export interface MarkerOperations {
  handleAddMarkerAtPlayhead(label?: string, note?: string, color?: MarkerColor): void;
  handleAddMarkerAtFrame(frame: number): void;
  handleDeleteMarker(id: string): void;
  handleDeleteMarkerAtPlayhead(): void;
  handleJumpToNextMarker(): void;
  handleJumpToPreviousMarker(): void;
  handlePreviewMarkerDeletion(ids: readonly string[]): void;
  handleApplyMarkerDeletion(): void;
  handleCloseMarkerDeletion(): void;
}

export function createMarkerOperations(host: MarkerHost): MarkerOperations {
  const { timeline, view } = host;
  const { context } = timeline;
  const markers = (): readonly Marker[] => context.state.document.markers as readonly Marker[];
  const now = () => new Date(context.now());

  function addAt(frame: number, label = '檢查點', note?: string, color: MarkerColor = 'yellow'): void {
    timeline.commitProjectMarkers([...markers(), makeMarker({ frame, label, note, color, source: 'user' }, now())]);
  }

  function closePreview(): void {
    view.markerDeletionIds = undefined;
    host.changed();
  }

  return {
    handleAddMarkerAtPlayhead: (label, note, color) => addAt(context.state.playheadFrame, label, note, color),
    handleAddMarkerAtFrame: (frame) => addAt(frame),
    handleDeleteMarker(id) {
      const list = markers();
      if (!list.some((marker) => marker.id === id)) return;
      timeline.commitProjectMarkers(list.filter((marker) => marker.id !== id));
    },
    handleDeleteMarkerAtPlayhead() {
      const list = markers();
      const index = list.findIndex((marker) => marker.frame === context.state.playheadFrame);
      if (index >= 0) timeline.commitProjectMarkers(list.filter((_, i) => i !== index));
    },
    handleJumpToNextMarker() {
      const playhead = context.state.playheadFrame;
      const frames = markers()
        .map((marker) => marker.frame)
        .filter((frame) => frame > playhead);
      if (frames.length > 0) host.movePlayhead(Math.min(...frames));
    },
    handleJumpToPreviousMarker() {
      const playhead = context.state.playheadFrame;
      const frames = markers()
        .map((marker) => marker.frame)
        .filter((frame) => frame < playhead);
      if (frames.length > 0) host.movePlayhead(Math.max(...frames));
    },
    handlePreviewMarkerDeletion(ids) {
      if (markerDeletionPlan(markers(), ids).selected.length === 0) {
        context.refuse('所選 marker 已不存在，請重新選取。');
        return;
      }
      view.markerDeletionIds = [...ids];
      host.changed();
    },
    handleApplyMarkerDeletion() {
      const ids = view.markerDeletionIds;
      if (!ids) return;
      const plan = markerDeletionPlan(markers(), ids);
      closePreview();
      if (plan.selected.length === 0) {
        context.refuse('所選 marker 已不存在，沒有更動時間軸。');
        return;
      }
      timeline.commitProjectMarkers(plan.remaining);
      context.report('success', `已刪除 ${plan.selected.length} 個 marker；可用一次 Undo 全部還原。`);
    },
    handleCloseMarkerDeletion: closePreview,
  };
}
