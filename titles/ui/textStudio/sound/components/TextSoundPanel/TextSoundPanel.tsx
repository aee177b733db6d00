// The card's sound effect: on or off, a built-in sound or one of the project's audio files, once
// on entering or once a character, its volume and offset, and a preview of the built-in sound.
import type { ReactElement } from 'react';
import { BUILTIN_TEXT_SOUNDS, TEXT_SOUND_IDS } from '../../../../../../pages/ui/textSound/index.ts';
import { RangeControl } from '../../../../controls/index.ts';
import type { StudioPanelProps } from '../../../studioPanel.ts';
import { audioAssets, cardSound, soundHitCount, withAssetSound, withBuiltinSound, withSound, withSoundEnabled } from '../../model/soundPanelEdits.ts';
import { previewTextSound } from '../../model/textSoundPlayer.ts';
import './TextSoundPanel.css';

export interface TextSoundPanelProps extends StudioPanelProps {
  /** Plays a built-in sound once (the page's player by default; tests give their own). */
  readonly preview?: (soundId: string, volume: number) => void;
}

const NOTE = '音效跟著這張字卡走：移動字卡，音效一起移動；匯出時會混進聲音。不會另外佔一條聲音軌。';

export function TextSoundPanel(props: TextSoundPanelProps): ReactElement {
  const { clip, fps } = props;
  const preview = props.preview ?? ((soundId: string, volume: number) => void previewTextSound(soundId, volume));
  const sound = cardSound(clip);
  const on = sound?.enabled === true;
  const audio = audioAssets(props.project.assets);
  const update = props.onUpdateClip;

  return (
    <section className="studio-sound" aria-label="音效">
      <label className="studio-sound-switch">
        <input type="checkbox" checked={on} onChange={(event) => update(withSoundEnabled(clip, event.currentTarget.checked))} />
        <span>這張字卡有音效</span>
      </label>
      <p className="studio-sound-note">{NOTE}</p>
      {on && sound ? (
        <>
          <div className="studio-sound-group" role="group" aria-label="內建音效">
            <span className="studio-sound-heading">內建音效</span>
            <div className="studio-sound-grid">
              {TEXT_SOUND_IDS.map((id) => (
                <button
                  key={id}
                  type="button"
                  className="studio-sound-choice"
                  aria-pressed={sound.source === 'builtin' && sound.soundId === id}
                  title={`${BUILTIN_TEXT_SOUNDS[id].hint}（按一下選用並試聽）`}
                  onClick={() => {
                    update(withBuiltinSound(clip, id));
                    preview(id, sound.volume);
                  }}
                >
                  {BUILTIN_TEXT_SOUNDS[id].label}
                </button>
              ))}
            </div>
          </div>
          {audio.length > 0 ? (
            <label className="studio-sound-field">
              <span>或用專案裡的音檔</span>
              <select
                aria-label="或用專案裡的音檔"
                value={sound.source === 'asset' ? (sound.assetId ?? '') : ''}
                onChange={(event) => update(withAssetSound(clip, event.currentTarget.value))}
              >
                <option value="">（不用，改用上面的內建音效）</option>
                {audio.map((asset) => (
                  <option key={asset.id} value={asset.id}>
                    {asset.name}
                  </option>
                ))}
              </select>
            </label>
          ) : (
            <p className="studio-sound-note">想用自己的音效，先把音檔匯入專案，這裡就會出現。</p>
          )}
          <div className="studio-sound-group" role="radiogroup" aria-label="怎麼響">
            <span className="studio-sound-heading">怎麼響</span>
            {(
              [
                ['start', '出現時響一次'],
                ['perChar', '每個字響一下'],
              ] as const
            ).map(([mode, label]) => (
              <label key={mode} className="studio-sound-mode">
                <input type="radio" name={`studio-sound-mode-${clip.id}`} checked={sound.mode === mode} onChange={() => update(withSound(clip, { mode }))} />
                <span>{label}</span>
              </label>
            ))}
            {sound.mode === 'perChar' ? (
              <p className="studio-sound-note">{`隨入場動畫一個字響一下；字太多或動畫太短時會自動減少，最多 14 下。目前會響 ${soundHitCount(clip, fps)} 下。`}</p>
            ) : null}
          </div>
          <RangeControl
            label="音量"
            value={Math.round(sound.volume * 100)}
            min={0}
            max={100}
            resetValue={80}
            onChange={(value) => update(withSound(clip, { volume: value / 100 }))}
          />
          <RangeControl
            label="提早／延後（秒）"
            value={sound.offsetSeconds ?? 0}
            min={-2}
            max={2}
            step={0.05}
            resetValue={0}
            onChange={(value) => update(withSound(clip, { offsetSeconds: value }))}
          />
          {sound.source === 'builtin' && sound.soundId ? (
            <button type="button" className="studio-sound-preview" onClick={() => preview(sound.soundId as string, sound.volume)}>
              ▶ 試聽
            </button>
          ) : null}
        </>
      ) : null}
    </section>
  );
}
