// "一起調整": several selected clips changed together relative to how they looked when selected. Every
// change is recomputed from that snapshot and committed as one merged undo step per control; an undo
// or an edit elsewhere starts a fresh snapshot with every control back at its default.
import { useRef, useState } from 'react';
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { normalizeTextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import type { Track } from '../../../../../project/ui/model/tracks.ts';
import {
  adjustBatch,
  batchFingerprint,
  classifyBatchClips,
  DEFAULT_TEXT_DELTAS,
  DEFAULT_TRANSFORM_DELTAS,
  textDeltasAtDefault,
  transformDeltasAtDefault,
  typedBatchValue,
  type TextDeltas,
  type TransformDeltas,
} from '../../model/batchAdjust.ts';

export interface BatchAdjustPanelProps {
  readonly project: { readonly assets: readonly Asset[]; readonly tracks: readonly Track[] };
  /** The selected clips as they are now, in selection order. */
  readonly clips: readonly Clip[];
  readonly onCommit: (adjusted: readonly Clip[], mergeKey: string) => void;
}

interface Base {
  readonly key: string;
  readonly snapshot: readonly Clip[];
  /** What each clip looked like after the panel's last commit (or in the snapshot). */
  readonly prints: ReadonlyMap<string, string>;
}

const printsOf = (clips: readonly Clip[]) => new Map(clips.map((clip) => [clip.id, batchFingerprint(clip)]));

function BatchRange(props: {
  readonly label: string;
  readonly value: number;
  readonly min: number;
  readonly max: number;
  readonly step: number;
  readonly reset: number;
  readonly beyondMax?: boolean;
  readonly onValue: (value: number) => void;
}) {
  const { label, value, min, max, step, reset, beyondMax = false, onValue } = props;
  const shown = Number.isInteger(value) ? String(value) : value.toFixed(2);
  const [draft, setDraft] = useState<string | undefined>(undefined);
  const commitDraft = () => {
    if (draft !== undefined) onValue(typedBatchValue(draft, value, min, max, beyondMax));
    setDraft(undefined);
  };
  return (
    <div className="batch-range">
      <span>{label}</span>
      <input type="range" aria-label={label} min={min} max={max} step={step} value={value} onChange={(event) => onValue(Number(event.currentTarget.value))} />
      <input
        type="text"
        inputMode="decimal"
        aria-label={`雙擊恢復預設值 ${reset}`}
        title={`雙擊恢復預設值 ${reset}`}
        value={draft ?? shown}
        onChange={(event) => setDraft(event.currentTarget.value)}
        onBlur={commitDraft}
        onDoubleClick={() => {
          setDraft(undefined);
          onValue(reset);
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter') commitDraft();
          if (event.key === 'Escape') {
            setDraft(undefined);
            event.currentTarget.blur();
          }
        }}
      />
    </div>
  );
}

const WEIGHTS = [
  { value: 400, label: 'Regular' },
  { value: 600, label: 'Semi Bold' },
  { value: 700, label: 'Bold' },
  { value: 800, label: 'Extra Bold' },
  { value: 900, label: 'Black' },
];

function common<T>(values: readonly T[]): T | undefined {
  return values.length > 0 && values.every((value) => value === values[0]) ? values[0] : undefined;
}

export function BatchAdjustPanel({ project, clips, onCommit }: BatchAdjustPanelProps) {
  const key = clips.map((clip) => clip.id).join(',');
  const [base, setBase] = useState<Base>(() => ({ key, snapshot: clips, prints: printsOf(clips) }));
  const [transform, setTransform] = useState<TransformDeltas>(DEFAULT_TRANSFORM_DELTAS);
  const [text, setText] = useState<TextDeltas>(DEFAULT_TEXT_DELTAS);
  // The deltas the last commit used, read by the next change before React has drawn again.
  const latest = useRef({ transform, text });

  // Another selection, or clips changed by something else (an undo): a fresh snapshot.
  const stale = base.key !== key || clips.some((clip) => base.prints.get(clip.id) !== batchFingerprint(clip));
  if (stale) {
    setBase({ key, snapshot: clips, prints: printsOf(clips) });
    setTransform(DEFAULT_TRANSFORM_DELTAS);
    setText(DEFAULT_TEXT_DELTAS);
    latest.current = { transform: DEFAULT_TRANSFORM_DELTAS, text: DEFAULT_TEXT_DELTAS };
  }
  const snapshot = stale ? clips : base.snapshot;
  const classes = classifyBatchClips(project, snapshot);

  if (classes.picture.length === 0) {
    return classes.locked.length > 0 ? <p className="inspector-note">選到的畫面片段都在鎖定的軌道上，先解鎖才能一起調整。</p> : null;
  }

  function apply(nextTransform: TransformDeltas, nextText: TextDeltas, field: string): void {
    latest.current = { transform: nextTransform, text: nextText };
    setTransform(nextTransform);
    setText(nextText);
    const adjusted = adjustBatch(snapshot, classes, nextTransform, nextText);
    setBase({ key, snapshot, prints: new Map([...printsOf(snapshot), ...printsOf(adjusted)]) });
    onCommit(adjusted, `batch-adjust:${field}:${key}`);
  }
  const setT = (patch: Partial<TransformDeltas>, field: string) => apply({ ...latest.current.transform, ...patch }, latest.current.text, field);
  const setX = (patch: Partial<TextDeltas>, field: string) => apply(latest.current.transform, { ...latest.current.text, ...patch }, field);

  const pictures = classes.picture.length - classes.text.length;
  const counts = [pictures > 0 ? `${pictures} 個畫面` : '', classes.text.length > 0 ? `${classes.text.length} 個文字` : ''].filter(Boolean).join('＋');
  const opacities = classes.picture.map((clip) => (typeof clip.transform?.opacity === 'number' ? clip.transform.opacity : 1));
  const commonOpacity = common(opacities);
  const styles = classes.text.map((clip) => normalizeTextStyle(clip.textStyle));
  const commonWeight = common(styles.map((style) => Number(style.fontWeight)));
  const commonColour = common(styles.map((style) => String(style.color).toLowerCase()));
  const fontsDiffer = common(styles.map((style) => style.fontFamily)) === undefined;
  const colour = text.color ?? (commonColour && /^#[0-9a-f]{6}$/.test(commonColour) ? commonColour : '#ffffff');

  return (
    <section className="inspector-section batch-adjust" aria-label="一起調整">
      <header className="inspector-toolbar">
        <strong>一起調整</strong>
        <span>{counts}</span>
        <button
          type="button"
          title="回到這次選取時的樣子"
          disabled={transformDeltasAtDefault(transform) && textDeltasAtDefault(text)}
          onClick={() => apply(DEFAULT_TRANSFORM_DELTAS, DEFAULT_TEXT_DELTAS, 'reset')}
        >
          還原
        </button>
      </header>
      <p className="inspector-note">
        以選取當下為準一起改：位置是「移動多少」，大小是「放大幾倍」，原本各自不同的位置、大小會保持相對關係；有動畫的關鍵點也一起移。
        {classes.sound.length > 0 ? ` 聲音片段（${classes.sound.length} 個）不受影響。` : ''}
        {classes.locked.length > 0 ? ` 鎖定軌上的 ${classes.locked.length} 個片段略過。` : ''}
      </p>
      <h4>位置</h4>
      <BatchRange label="左右移動" value={transform.moveX} min={-100} max={100} step={0.5} reset={0} beyondMax onValue={(value) => setT({ moveX: value }, 'moveX')} />
      <BatchRange label="上下移動" value={transform.moveY} min={-100} max={100} step={0.5} reset={0} beyondMax onValue={(value) => setT({ moveY: value }, 'moveY')} />
      <h4>大小、角度、透明度</h4>
      <BatchRange
        label="縮放 %"
        value={Math.round(transform.scaleFactor * 100)}
        min={10}
        max={400}
        step={1}
        reset={100}
        onValue={(value) => setT({ scaleFactor: Math.max(0.01, value / 100) }, 'scale')}
      />
      <BatchRange label="旋轉" value={transform.rotateBy} min={-180} max={180} step={1} reset={0} onValue={(value) => setT({ rotateBy: value }, 'rotate')} />
      <BatchRange
        label={transform.opacity === undefined && commonOpacity === undefined ? '透明度 %（目前各不同）' : '透明度 %'}
        value={Math.round((transform.opacity ?? commonOpacity ?? 1) * 100)}
        min={0}
        max={100}
        step={1}
        reset={100}
        onValue={(value) => setT({ opacity: Math.min(1, Math.max(0, value / 100)) }, 'opacity')}
      />
      {classes.text.length > 0 ? (
        <div className="batch-text">
          <h4>
            文字樣式（{classes.text.length} 個）{text.fontFamily === undefined && fontsDiffer ? <small> 字型目前各不同</small> : null}
          </h4>
          <label className="inspector-field">
            粗細
            <select value={text.fontWeight ?? commonWeight ?? ''} onChange={(event) => setX({ fontWeight: Number(event.currentTarget.value) }, 'fontWeight')}>
              {text.fontWeight === undefined && commonWeight === undefined ? <option value="">各不同</option> : null}
              {WEIGHTS.map((weight) => (
                <option key={weight.value} value={weight.value}>
                  {weight.label}
                </option>
              ))}
            </select>
          </label>
          <label className="inspector-field">
            顏色{text.color === undefined && commonColour === undefined ? '（各不同）' : ''}
            <input type="color" aria-label="文字顏色" value={colour} onChange={(event) => setX({ color: event.currentTarget.value }, 'color')} />
          </label>
          <BatchRange
            label="字級 %"
            value={Math.round(text.fontSizeFactor * 100)}
            min={25}
            max={400}
            step={1}
            reset={100}
            onValue={(value) => setX({ fontSizeFactor: Math.max(0.05, value / 100) }, 'fontSize')}
          />
          <p className="inspector-note">字幕裡個別強調字的顏色會保留；字級照同樣比例放大縮小。</p>
        </div>
      ) : null}
    </section>
  );
}
