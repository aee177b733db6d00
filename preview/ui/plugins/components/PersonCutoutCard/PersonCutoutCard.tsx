// The person cutout of a clip: whether the person matte is ready for the clip's range, switching it
// on, inverting it to keep the background instead, and removing it.
import { useState } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { setClipVideoEffects, type PersonCutoutEffect } from '../../../../../project/ui/model/clipVideo.ts';

export interface PersonCutoutCardProps {
  readonly clip: Clip;
  readonly effect: PersonCutoutEffect;
  readonly onUpdateClip: (clip: Clip) => void;
  readonly embedded?: boolean;
}

/** Whether the effect's matte covers the clip's whole source range. */
export function personMatteReady(clip: Clip, effect: PersonCutoutEffect): boolean {
  const matte = effect.matte;
  return matte !== undefined && matte.path !== '' && matte.sourceInFrame <= clip.sourceInFrame && matte.sourceOutFrame >= clip.sourceOutFrame;
}

export function PersonCutoutCard({ clip, effect, onUpdateClip, embedded = false }: PersonCutoutCardProps) {
  const [open, setOpen] = useState(true);
  const effects = clip.video?.effects ?? [];
  const ready = personMatteReady(clip, effect);
  const write = (next: PersonCutoutEffect) =>
    onUpdateClip(
      setClipVideoEffects(
        clip,
        effects.map((existing) => (existing.type === 'personCutout' ? next : existing)),
      ),
    );
  const setInverted = (on: boolean) => {
    const { inverted: _inverted, ...rest } = effect;
    write(on ? { ...rest, inverted: true } : (rest as PersonCutoutEffect));
  };
  const body = (
    <div className="person-cutout-card">
      <p className="exec-plugin-note">{ready ? '已經知道畫面裡的人在哪裡。' : '正在背景算出畫面裡的人（進度在最下面的訊息列），算好會自動套上，可以繼續剪。'}</p>
      <div className="exec-plugin-tools">
        {!embedded && (
          <label className="exec-plugin-enabled">
            <input type="checkbox" checked={effect.enabled} onChange={(event) => write({ ...effect, enabled: event.target.checked })} />
            開啟
          </label>
        )}
        <label className="exec-plugin-enabled">
          <input type="checkbox" checked={effect.inverted === true} onChange={(event) => setInverted(event.target.checked)} />
          反過來：去掉人、留下背景
        </label>
        <button
          type="button"
          className="exec-plugin-remove"
          onClick={() =>
            onUpdateClip(
              setClipVideoEffects(
                clip,
                effects.filter((existing) => existing.type !== 'personCutout'),
              ),
            )
          }
        >
          移除這個外掛
        </button>
      </div>
    </div>
  );
  if (embedded) return body;
  const state = !effect.enabled ? '已關閉' : ready ? '已算好' : '背景計算中…';
  return (
    <section className="exec-plugin-panel">
      <button type="button" className="exec-plugin-title" aria-expanded={open} onClick={() => setOpen(!open)}>
        <span>{open ? '▾' : '▸'}</span> <span className="exec-plugin-name">人物去背</span> <span className="exec-plugin-state">{state}</span>
      </button>
      {open && body}
    </section>
  );
}
