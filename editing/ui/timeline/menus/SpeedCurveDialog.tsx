// "變速曲線": a speed curve drawn by hand for one clip. Points are dragged on a log-speed graph, added
// with a double click and dragged off the graph to remove; every change bakes the ramp again to show
// what it would do, and only "套用" changes the document (one undo step).
import { useRef, useState, useSyncExternalStore } from 'react';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import type { EditorSession } from '../../editor/editorSession.ts';
import { clipPlacedFrames } from '../../../../project/ui/model/clipTiming.ts';
import {
  addCurvePoint,
  CURVE_PRESETS,
  moveCurvePoint,
  normalizeSpeedCurve,
  rampClipWithCurve,
  removeCurvePoint,
  speedCurveAt,
  type SpeedCurve,
} from '../ops/speedRamp.ts';
import { openSpeedCurveDialog, speedCurveClipId, subscribeSpeedCurve } from './speedCurveRequest.ts';

const PLOT = { left: 44, top: 14, width: 502, height: 200 };
const xOf = (at: number) => PLOT.left + at * PLOT.width;
const yOf = (speed: number) => PLOT.top + (1 - (Math.log2(speed) + 2) / 4) * PLOT.height;
const speedOfY = (y: number) => 2 ** ((1 - (Math.min(PLOT.top + PLOT.height, Math.max(PLOT.top, y)) - PLOT.top) / PLOT.height) * 4 - 2);
const atOfX = (x: number) => (x - PLOT.left) / PLOT.width;
const FLAT = normalizeSpeedCurve(undefined);
const SLICES = [
  { value: 10, label: '一般（10 段）' },
  { value: 20, label: '細（20 段）' },
  { value: 36, label: '很細（36 段）' },
];

/** Hosts the dialog for whichever clip the menu asked for. */
export function SpeedCurveHost({ session }: { readonly session: EditorSession }) {
  const clipId = useSyncExternalStore(subscribeSpeedCurve, speedCurveClipId);
  if (clipId === undefined) return null;
  return <SpeedCurveDialog key={clipId} session={session} clipId={clipId} onClose={() => openSpeedCurveDialog(undefined)} />;
}

function SpeedCurveDialog({ session, clipId, onClose }: { readonly session: EditorSession; readonly clipId: string; readonly onClose: () => void }) {
  const [curve, setCurve] = useState<SpeedCurve>(FLAT);
  const [selected, setSelected] = useState(0);
  const [slices, setSlices] = useState(20);
  const [mute, setMute] = useState(true);
  const [drag, setDrag] = useState<{ readonly index: number; readonly removing: boolean } | undefined>(undefined);
  const svg = useRef<SVGSVGElement>(null);
  const document = session.state.document;
  const clip = document.clips.find((entry) => entry.id === clipId);
  if (!clip) return null;
  const fps = Math.max(1, document.fps);
  const result = rampClipWithCurve(document.clips, clipId, curve, { slices, muteChangedAudio: mute });
  const flat = curve.points.every((point) => Math.abs(point.speed - 1) < 0.005);
  const before = clipPlacedFrames(clip) / fps;
  const line = flat
    ? '還沒有變速（全部 1x）。'
    : result.ok
      ? `原本 ${before.toFixed(2)}秒 → 變成 ${(before + result.deltaFrames / fps).toFixed(2)}秒（切成 ${result.segmentCount} 段），後面的片段會一起移動。`
      : (result.reason ?? '這段不能變速。');

  const local = (event: { clientX: number; clientY: number }) => {
    const box = svg.current?.getBoundingClientRect();
    if (!box || box.width === 0) return { x: 0, y: 0 };
    return { x: ((event.clientX - box.left) / box.width) * 560, y: ((event.clientY - box.top) / box.height) * 240 };
  };
  const point = curve.points[selected];
  const inner = selected > 0 && selected < curve.points.length - 1;
  const removePoint = (index: number) => {
    setCurve(removeCurvePoint(curve, index));
    setSelected(Math.max(0, index - 1));
  };
  const endDrag = () => {
    if (drag?.removing) removePoint(drag.index);
    setDrag(undefined);
  };
  const apply = () => {
    if (!result.ok || flat) return;
    if (session.timeline.commitTimelineClips(result.clips, clipId, [clipId])) {
      const change = result.deltaFrames >= 0 ? '變長' : '變短';
      session.timeline.context.report(
        'success',
        `變速曲線：切成 ${result.segmentCount} 段，${change} ${(Math.abs(result.deltaFrames) / fps).toFixed(2)}秒，後面的片段已經一起移動；不滿意按 ${shortcutText('⌘Z')}。`,
      );
    }
    onClose();
  };

  return (
    <div
      className="speed-curve-backdrop"
      onPointerDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div className="speed-curve-dialog" role="dialog" aria-modal="true" aria-label="變速曲線">
        <header>
          <strong>變速曲線</strong> <span>{clip.label}</span>
        </header>
        <div className="speed-curve-presets">
          {CURVE_PRESETS.map((preset) => (
            <button
              key={preset.id}
              type="button"
              onClick={() => {
                setCurve({ points: preset.points, smooth: curve.smooth });
                setSelected(0);
              }}
            >
              {preset.label}
            </button>
          ))}
        </div>
        <svg
          ref={svg}
          className="speed-curve-graph"
          viewBox="0 0 560 240"
          onDoubleClick={(event) => {
            const { x, y } = local(event);
            if (x < PLOT.left || x > PLOT.left + PLOT.width) return;
            const added = addCurvePoint(curve, atOfX(x), speedOfY(y));
            if (added.index >= 0) {
              setCurve(added.curve);
              setSelected(added.index);
            }
          }}
          onPointerMove={(event) => {
            if (!drag) return;
            const { x, y } = local(event);
            const removing = drag.index > 0 && drag.index < curve.points.length - 1 && (y < PLOT.top - 34 || y > PLOT.top + PLOT.height + 34);
            setCurve(moveCurvePoint(curve, drag.index, { at: atOfX(x), speed: speedOfY(y) }));
            if (removing !== drag.removing) setDrag({ ...drag, removing });
          }}
          onPointerUp={endDrag}
          onPointerLeave={() => drag && endDrag()}
        >
          {[0.25, 0.5, 1, 2, 4].map((speed) => (
            <g key={speed} className={speed === 1 ? 'speed-grid is-one' : 'speed-grid'}>
              <line x1={PLOT.left} x2={PLOT.left + PLOT.width} y1={yOf(speed)} y2={yOf(speed)} />
              <text x={36} y={yOf(speed) + 4} textAnchor="end">
                {speed}x
              </text>
            </g>
          ))}
          {[0, 25, 50, 75, 100].map((percent) => (
            <g key={percent} className="speed-grid">
              <line x1={xOf(percent / 100)} x2={xOf(percent / 100)} y1={PLOT.top} y2={PLOT.top + PLOT.height} />
              <text x={xOf(percent / 100)} y={232} textAnchor="middle">
                {percent}%
              </text>
            </g>
          ))}
          <polyline
            className="speed-curve-line"
            points={Array.from({ length: 121 }, (_, i) => `${xOf(i / 120)},${yOf(speedCurveAt(normalizeSpeedCurve(curve), i / 120))}`).join(' ')}
          />
          {curve.points.map((entry, index) => (
            <circle
              key={index}
              className={`speed-curve-point${index === selected ? ' is-selected' : ''}${drag?.index === index && drag.removing ? ' is-removing' : ''}`}
              cx={xOf(entry.at)}
              cy={yOf(entry.speed)}
              r={index === selected ? 7 : 5.5}
              onDoubleClick={(event) => event.stopPropagation()}
              onPointerDown={(event) => {
                event.stopPropagation();
                event.currentTarget.ownerSVGElement?.setPointerCapture?.(event.pointerId);
                setSelected(index);
                setDrag({ index, removing: false });
              }}
            />
          ))}
        </svg>
        <p className="inspector-note">拖點調速度；在線上按兩下加點；把點往上或往下拖出格子就刪掉。頭尾兩個點只能上下動。</p>
        {point ? (
          <div className="speed-curve-controls">
            <label>
              位置
              <input
                type="number"
                min={0}
                max={100}
                step={1}
                disabled={!inner}
                value={Math.round(point.at * 100)}
                onChange={(event) => setCurve(moveCurvePoint(curve, selected, { at: Number(event.currentTarget.value) / 100 }))}
              />
              %
            </label>
            <label>
              速度
              <input
                type="number"
                min={0.25}
                max={4}
                step={0.05}
                value={point.speed.toFixed(2)}
                onChange={(event) => setCurve(moveCurvePoint(curve, selected, { speed: Number(event.currentTarget.value) }))}
              />
              x
            </label>
            <button type="button" disabled={!inner} onClick={() => removePoint(selected)}>
              刪掉這個點
            </button>
          </div>
        ) : null}
        <div className="speed-curve-controls">
          <label>
            <input type="checkbox" checked={curve.smooth} onChange={(event) => setCurve({ ...curve, smooth: event.currentTarget.checked })} />
            平滑（關掉＝直線）
          </label>
          <label>
            細緻度
            <select value={slices} onChange={(event) => setSlices(Number(event.currentTarget.value))}>
              {SLICES.map((entry) => (
                <option key={entry.value} value={entry.value}>
                  {entry.label}
                </option>
              ))}
            </select>
          </label>
          <label>
            <input type="checkbox" checked={mute} onChange={(event) => setMute(event.currentTarget.checked)} />
            有變速的地方靜音
          </label>
        </div>
        <footer>
          <span className="speed-curve-result">{line}</span>
          <button type="button" onClick={onClose}>
            取消
          </button>
          <button type="button" className="primary" disabled={flat || !result.ok} onClick={apply}>
            套用
          </button>
        </footer>
      </div>
    </div>
  );
}
