// The inspector's 動畫 section: an entrance, an exit and a looping animation for a visual clip. Every
// change goes through the animation normaliser, so a typed length beyond the sliders' range is kept
// within the record's own limits; with no part left the clip loses its animation.
import { useState } from 'react';
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { ENTER_EXIT_KINDS, LOOP_KINDS, normalizeClipAnimation, type ClipAnimation } from '../../../../../project/ui/model/clipAnimation.ts';

const NAMES: { readonly [kind: string]: string } = {
  fade: '淡入淡出',
  slideLeft: '往左滑',
  slideRight: '往右滑',
  slideUp: '往上滑',
  slideDown: '往下滑',
  zoomIn: '放大進來',
  zoomOut: '縮小進來',
  pop: '彈出',
  drop: '掉下來',
  rise: '浮上來',
  spin: '旋轉',
  flip: '翻面',
  swing: '擺盪',
  squash: '壓扁彈起',
  pulse: '脈動',
  heartbeat: '心跳',
  float: '漂浮',
  wiggle: '搖擺',
  sway: '左右晃',
  jitter: '抖動',
  flicker: '閃爍',
  breathe: '呼吸',
};
const LOOP_SPIN = '一直轉';
const HINT = '入場、出場在片段的開頭和結尾播；循環整段一直動。動畫是疊在你設定的位置、縮放、關鍵影格上面的。';

const kindName = (kind: string, loop: boolean) => (loop && kind === 'spin' ? LOOP_SPIN : (NAMES[kind] ?? kind));

/** Whether the clip takes the animation section: a visual clip without text, not a generated title. */
export function acceptsClipAnimation(clip: Clip | undefined, asset: Asset | undefined): boolean {
  if (!clip || !asset || typeof clip.text === 'string' || asset.generatedKind === 'text') return false;
  return asset.type === 'video' || asset.type === 'image' || asset.type === 'generated';
}

/** The clip with this animation, normalised; none left removes the key. */
export function withClipAnimation(clip: Clip, animation: Record<string, unknown>): Clip {
  const normal = normalizeClipAnimation(animation);
  const { clipAnimation: _old, ...rest } = clip;
  return (normal ? { ...rest, clipAnimation: normal } : rest) as Clip;
}

function NumberControl({
  label,
  value,
  min,
  max,
  step,
  onChange,
}: {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  onChange: (value: number) => void;
}) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <label className="clip-animation-number">
      {label}
      <input type="range" min={min} max={max} step={step} value={Math.min(max, Math.max(min, value))} onChange={(event) => onChange(Number(event.target.value))} />
      <input
        type="number"
        aria-label={label}
        step={step}
        value={typed ?? value.toFixed(2)}
        onChange={(event) => {
          setTyped(event.target.value);
          const number = Number(event.target.value);
          if (event.target.value.trim() !== '' && Number.isFinite(number)) onChange(number);
        }}
        onBlur={() => setTyped(null)}
      />
    </label>
  );
}

export function ClipAnimationPanel({ clip, onUpdateClip }: { readonly clip: Clip; readonly onUpdateClip: (clip: Clip) => void }) {
  const animation: ClipAnimation = clip.clipAnimation ?? {};
  const update = (next: Record<string, unknown>) => onUpdateClip(withClipAnimation(clip, next));
  const setSlot = (slot: 'enter' | 'exit' | 'loop', value: Record<string, unknown> | undefined) => {
    const next: Record<string, unknown> = { ...animation };
    if (value) next[slot] = value;
    else delete next[slot];
    update(next);
  };
  const parts = (['enter', 'exit', 'loop'] as const).flatMap((slot) =>
    animation[slot] ? [`${slot === 'enter' ? '入場' : slot === 'exit' ? '出場' : '循環'}：${kindName(animation[slot]!.kind, slot === 'loop')}`] : [],
  );
  const has = parts.length > 0;
  return (
    <details className="inspector-section clip-animation-panel" open={has}>
      <summary>
        動畫 <small>{has ? parts.join('　') : '沒有'}</small>
      </summary>
      {(['enter', 'exit'] as const).map((slot) => {
        const part = animation[slot];
        return (
          <div className="inspector-field" key={slot}>
            <label>
              {slot === 'enter' ? '入場' : '出場'}
              <select
                value={part?.kind ?? ''}
                onChange={(event) => setSlot(slot, event.target.value === '' ? undefined : { ...part, kind: event.target.value, seconds: part?.seconds ?? 0.5 })}
              >
                <option value="">沒有</option>
                {ENTER_EXIT_KINDS.map((kind) => (
                  <option key={kind} value={kind}>
                    {kindName(kind, false)}
                  </option>
                ))}
              </select>
            </label>
            {part && <NumberControl label="長度（秒）" value={part.seconds} min={0.05} max={3} step={0.05} onChange={(seconds) => setSlot(slot, { ...part, seconds })} />}
          </div>
        );
      })}
      <div className="inspector-field">
        <label>
          循環
          <select
            value={animation.loop?.kind ?? ''}
            onChange={(event) => setSlot('loop', event.target.value === '' ? undefined : { seconds: 1, amount: 1, ...animation.loop, kind: event.target.value })}
          >
            <option value="">沒有</option>
            {LOOP_KINDS.map((kind) => (
              <option key={kind} value={kind}>
                {kindName(kind, true)}
              </option>
            ))}
          </select>
        </label>
        {animation.loop && (
          <>
            <NumberControl
              label="一圈（秒）"
              value={animation.loop.seconds}
              min={0.1}
              max={6}
              step={0.05}
              onChange={(seconds) => setSlot('loop', { ...animation.loop, seconds })}
            />
            <NumberControl label="強度" value={animation.loop.amount} min={0} max={2} step={0.05} onChange={(amount) => setSlot('loop', { ...animation.loop, amount })} />
          </>
        )}
      </div>
      <p className="clip-animation-hint">{HINT}</p>
      {has && (
        <button type="button" onClick={() => update({})}>
          全部清掉
        </button>
      )}
    </details>
  );
}
