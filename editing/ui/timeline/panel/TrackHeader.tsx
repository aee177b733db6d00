// The header of one track row: kind label and select-all, the height handle and the state buttons
// (voice-over on sound tracks, then target, solo, lock and mute).
import { memo, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import type { Track } from '../../../../project/ui/model/tracks.ts';
import { clampTrackHeight, type TrackStatePatch } from './model/trackHeader.ts';

export interface TrackHeaderProps {
  readonly track: Track;
  readonly kindLabel: string;
  readonly clipCount: number;
  readonly allSelected: boolean;
  readonly recording: boolean;
  /** The row's laid-out height when a resize starts. */
  readonly currentHeight: () => number;
  readonly onLiveHeight: (height: number | null) => void;
  readonly onSelectTrackClips: (trackId: string, additive: boolean) => void;
  readonly onContextMenu: (trackId: string, x: number, y: number) => void;
  readonly onStateChange: (trackId: string, patch: TrackStatePatch) => void;
  readonly onVoiceoverRecord?: (trackId: string) => void;
}

type StateKey = 'targeted' | 'solo' | 'locked' | 'muted';

const STATE_BUTTONS: readonly { key: StateKey; glyph: string; title: [string, string]; name: [string, string] }[] = [
  { key: 'targeted', glyph: 'T', title: ['Target 軌道', '取消 Target 軌道'], name: ['Target', '取消 Target'] },
  { key: 'solo', glyph: 'S', title: ['Solo 軌道', '取消 Solo 軌道'], name: ['Solo', '取消 Solo'] },
  { key: 'locked', glyph: 'L', title: ['鎖定軌道', '解除鎖定軌道'], name: ['鎖定', '解除鎖定'] },
  { key: 'muted', glyph: 'M', title: ['靜音軌道', '取消靜音軌道'], name: ['靜音', '取消靜音'] },
];

export const TrackHeader = memo(function TrackHeader(props: TrackHeaderProps) {
  const { track, kindLabel, clipCount, allSelected, recording } = props;
  const id = track.id.toUpperCase();
  const [resizing, setResizing] = useState(false);
  const latest = useRef(props);
  latest.current = props;

  const startResize = (event: ReactMouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    const startY = event.clientY;
    const startHeight = latest.current.currentHeight();
    let height = startHeight;
    setResizing(true);
    const move = (moveEvent: MouseEvent) => {
      height = clampTrackHeight(startHeight + moveEvent.clientY - startY);
      latest.current.onLiveHeight(height);
    };
    const up = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
      setResizing(false);
      latest.current.onLiveHeight(null);
      if (Math.abs(height - startHeight) >= 1) latest.current.onStateChange(track.id, { height: Math.round(height) });
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  };

  return (
    <div
      className="timeline-track-label"
      title="按滑鼠右鍵可新增影片或音訊軌道"
      onContextMenu={(event) => {
        event.preventDefault();
        props.onContextMenu(track.id, event.clientX, event.clientY);
      }}
    >
      <button
        type="button"
        className="timeline-track-select"
        title={`選取 ${id} 全部片段；Shift 點擊可加入目前選取`}
        aria-label={`選取 ${id} 全部片段`}
        disabled={clipCount === 0}
        aria-pressed={clipCount > 0 && allSelected}
        onClick={(event) => props.onSelectTrackClips(track.id, event.shiftKey)}
      >
        <span className="timeline-track-id">{id}</span>
        <span className="timeline-track-kind">{kindLabel}</span>
      </button>
      <div className="timeline-track-buttons">
        {track.type === 'audio' && (
          <button
            type="button"
            className={`timeline-track-state timeline-track-record${recording ? ' is-armed' : ''}`}
            aria-pressed={recording}
            title={recording ? '停止旁白錄音' : `錄製旁白到 ${id}`}
            aria-label={recording ? `${track.id} 停止旁白錄音` : `${track.id} 錄製旁白`}
            disabled={(track.locked === true && !recording) || !props.onVoiceoverRecord}
            onClick={() => props.onVoiceoverRecord?.(track.id)}
          >
            ●
          </button>
        )}
        {STATE_BUTTONS.map(({ key, glyph, title, name }) => {
          const on = track[key] === true;
          return (
            <button
              key={key}
              type="button"
              className={`timeline-track-state timeline-track-${key}`}
              aria-pressed={on}
              title={title[on ? 1 : 0]}
              aria-label={`${track.id} ${name[on ? 1 : 0]}`}
              onClick={() => props.onStateChange(track.id, { [key]: !on } as TrackStatePatch)}
            >
              {glyph}
            </button>
          );
        })}
      </div>
      <div
        role="separator"
        aria-orientation="horizontal"
        className={`timeline-track-resize${resizing ? ' is-dragging' : ''}`}
        title="上下拖曳調整軌道高度（雙擊恢復預設）"
        aria-label={`調整 ${id} 軌道高度`}
        onMouseDown={startResize}
        onDoubleClick={() => props.onStateChange(track.id, { height: undefined })}
      />
    </div>
  );
});
