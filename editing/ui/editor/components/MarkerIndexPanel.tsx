// The marker index: searches, filters and locates markers, and chooses markers for a batch delete
// that is previewed before anything changes. It never edits clips.
import { useEffect, useMemo, useState } from 'react';
import { MARKER_COLORS, type Marker, type MarkerColor } from '../../../../project/ui/model/markers.ts';
import { filterMarkers, markerColorName, markerSourceName, markerTimecode, type MarkerFilter } from '../markers.ts';

export interface MarkerIndexPanelProps {
  readonly fps: number;
  readonly markers: readonly Marker[];
  readonly playheadFrame: number;
  readonly onJump: (frame: number) => void;
  readonly onPreviewDelete: (ids: readonly string[]) => void;
}

const SOURCES: readonly { readonly id: MarkerFilter['source']; readonly label: string }[] = [
  { id: 'all', label: '全部' },
  { id: 'user', label: '人工' },
  { id: 'ai', label: 'AI' },
];

export function MarkerIndexPanel({ fps, markers, playheadFrame, onJump, onPreviewDelete }: MarkerIndexPanelProps) {
  const [query, setQuery] = useState('');
  const [colors, setColors] = useState<readonly MarkerColor[]>([]);
  const [source, setSource] = useState<MarkerFilter['source']>('all');
  const [chosen, setChosen] = useState<ReadonlySet<string>>(new Set());
  const shown = useMemo(() => filterMarkers(markers, { query, colors, source }), [markers, query, colors, source]);

  // Chosen markers that no longer exist are dropped.
  useEffect(() => {
    setChosen((current) => {
      const present = new Set(markers.map((marker) => marker.id));
      const kept = [...current].filter((id) => present.has(id));
      return kept.length === current.size ? current : new Set(kept);
    });
  }, [markers]);

  const allShownChosen = shown.length > 0 && shown.every((marker) => chosen.has(marker.id));
  const toggle = (ids: readonly string[], on: boolean): void =>
    setChosen((current) => {
      const next = new Set(current);
      for (const id of ids) {
        if (on) next.add(id);
        else next.delete(id);
      }
      return next;
    });

  return (
    <section className="marker-index" aria-label="標記索引">
      <header className="marker-index__header">
        <h2>標記索引</h2>
        <span>
          {shown.length}/{markers.length} 個
        </span>
        <p>搜尋、篩選與定位；不會建立剪接。</p>
      </header>
      <div className="marker-index__filters">
        <input type="search" aria-label="搜尋 marker 名稱或註解" placeholder="搜尋名稱、註解或顏色" value={query} onChange={(event) => setQuery(event.target.value)} />
        <div role="group" aria-label="Marker 來源">
          {SOURCES.map((entry) => (
            <button key={entry.id} type="button" aria-pressed={source === entry.id} onClick={() => setSource(entry.id)}>
              {entry.label}
            </button>
          ))}
        </div>
        <div role="group" aria-label="Marker 顏色篩選">
          {MARKER_COLORS.map((color) => (
            <button
              key={color}
              type="button"
              aria-pressed={colors.includes(color)}
              title={`只顯示${markerColorName(color)} marker`}
              onClick={() =>
                setColors((current) => (current.includes(color) ? current.filter((c) => c !== color) : MARKER_COLORS.filter((c) => c === color || current.includes(c))))
              }
            >
              <span className={`marker-dot marker-dot--${color}`} aria-hidden="true" />
              {markerColorName(color)}
            </button>
          ))}
          <span>{colors.length === 0 ? '未選顏色＝顯示全部' : `顯示 ${colors.length} 種顏色`}</span>
        </div>
      </div>
      <div className="marker-index__select-bar">
        <label>
          <input
            type="checkbox"
            checked={allShownChosen}
            disabled={shown.length === 0}
            onChange={(event) =>
              toggle(
                shown.map((marker) => marker.id),
                event.target.checked,
              )
            }
          />
          選取目前結果
        </label>
        <span>已選 {chosen.size} 個</span>
      </div>
      {shown.length === 0 ? (
        <p className="marker-index__empty">{markers.length === 0 ? '時間軸還沒有 marker。' : '目前篩選條件找不到 marker。'}</p>
      ) : (
        <ul className="marker-index__list">
          {shown.map((marker) => {
            const timecode = markerTimecode(marker.frame, fps);
            return (
              <li key={marker.id} className={marker.frame === playheadFrame ? 'at-playhead' : undefined}>
                <input
                  type="checkbox"
                  aria-label={`選取 ${marker.label} ${timecode}`}
                  checked={chosen.has(marker.id)}
                  onChange={(event) => toggle([marker.id], event.target.checked)}
                />
                <button type="button" onClick={() => onJump(marker.frame)}>
                  <span className={`marker-dot marker-dot--${marker.color}`} aria-hidden="true" />
                  <span className="marker-index__time">{timecode}</span>
                  <span className="marker-index__label">{marker.label}</span>
                  <span className="marker-index__note">{marker.note || '沒有註解'}</span>
                  <span className="marker-index__source">{markerSourceName(marker.source)}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
      <footer className="marker-index__footer">
        <button type="button" disabled={chosen.size === 0} onClick={() => setChosen(new Set())}>
          清除選取
        </button>
        <button type="button" disabled={chosen.size === 0} onClick={() => onPreviewDelete([...chosen])}>
          預覽刪除 {chosen.size} 個 marker
        </button>
      </footer>
    </section>
  );
}
