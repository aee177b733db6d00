// The speech tool of the AI quick actions: voices the selected captions (each where it starts) or one
// typed line (at the playhead) with a system voice the local service lists, at a chosen speed. The
// panel only collects the request; the editor's speech handler voices and places it and reports how
// it went in the status line.
import { useEffect, useState } from 'react';
import type { ProjectDocument } from '../../../../../project/ui/model/document.ts';
import { isTitleClip } from '../../../../../project/ui/model/clip.ts';
import { listTtsVoices } from '../../../../../pages/ui/render/renderRequests.ts';
import type { SpeechRequest } from '../../../ai/workbench/quickTools.ts';
import { SPEECH_LOCALE_GROUPS, SPEECH_SPEEDS } from '../../model/speechItems.ts';
import './SpeechPanel.css';

export interface TtsVoice {
  readonly name: string;
  readonly locale: string;
}

/** What the panel asks the editor's speech handler for. */
export type SpeechPanelRequest = SpeechRequest;

/** Where the last voice used is remembered. */
export const REMEMBERED_VOICE_KEY = 'korvel-editor:tts-voice';

export interface SpeechPanelProps {
  readonly project: ProjectDocument;
  readonly selectedClipIds: readonly string[];
  readonly disabled: boolean;
  readonly onGenerate: (request: SpeechPanelRequest) => Promise<void>;
  readonly onClose: () => void;
  /** The service's voice list (the local service's by default). */
  readonly listVoices?: () => Promise<readonly unknown[]>;
  /** The browser storage (the page's by default). */
  readonly storage?: Pick<Storage, 'getItem' | 'setItem'>;
}

/** The voices of a service reply that the panel can offer: a name and one of the offered locales. */
export function offeredVoices(list: readonly unknown[]): readonly TtsVoice[] {
  return list.flatMap((entry) => {
    const voice = entry as Partial<TtsVoice> | null;
    return typeof voice?.name === 'string' && voice.name !== '' && typeof voice.locale === 'string' && SPEECH_LOCALE_GROUPS.some((group) => group.locale === voice.locale)
      ? [{ name: voice.name, locale: voice.locale }]
      : [];
  });
}

/** A voice's name as the choice shows it: without a trailing part in parentheses. */
export const voiceLabel = (name: string): string => name.replace(/\s*[(（][^()（）]*[)）]\s*$/u, '') || name;

function readRemembered(storage: SpeechPanelProps['storage']): string {
  try {
    return (storage ?? window.localStorage).getItem(REMEMBERED_VOICE_KEY) ?? '';
  } catch {
    return '';
  }
}

function remember(storage: SpeechPanelProps['storage'], voice: string): void {
  try {
    (storage ?? window.localStorage).setItem(REMEMBERED_VOICE_KEY, voice);
  } catch {
    // A storage that refuses writes does not stop the request.
  }
}

export function SpeechPanel({ project, selectedClipIds, disabled, onGenerate, onClose, listVoices = listTtsVoices, storage }: SpeechPanelProps) {
  const [voices, setVoices] = useState<readonly TtsVoice[] | null>(null);
  const [voice, setVoice] = useState('');
  const [speed, setSpeed] = useState(1);
  const [customText, setCustomText] = useState('');
  const [generating, setGenerating] = useState(false);

  useEffect(() => {
    let live = true;
    const remembered = readRemembered(storage);
    listVoices()
      .then(offeredVoices, () => [])
      .then((listed) => {
        if (!live) return;
        setVoices(listed);
        setVoice(listed.some((entry) => entry.name === remembered) ? remembered : (listed[0]?.name ?? ''));
      });
    return () => {
      live = false;
    };
  }, [listVoices, storage]);

  const selected = new Set(selectedClipIds);
  const captionIds = project.clips.filter((clip) => selected.has(clip.id) && isTitleClip(clip)).map((clip) => clip.id);
  const loading = voices === null;
  const canGenerate = !disabled && !generating && voice !== '' && (captionIds.length > 0 || customText.trim() !== '');

  const generate = async () => {
    remember(storage, voice);
    setGenerating(true);
    try {
      await onGenerate({ clipIds: captionIds, customText, voice, speed });
      onClose();
    } catch {
      // The handler reports its failures in the status line; the panel stays open for another try.
    }
    setGenerating(false);
  };

  return (
    <section className="speech-panel" aria-label="🗣 文字轉語音">
      <h3>🗣 文字轉語音</h3>
      {captionIds.length > 0 ? (
        <p className="speech-panel-line">幫選取的 {captionIds.length} 句字幕配音，每句放在字幕開始的地方（放在空的聲音軌）。</p>
      ) : (
        <>
          <p className="speech-panel-line">打要念的字，配音會放在播放頭（或先選字幕，一次幫每句配音）。</p>
          <textarea rows={3} value={customText} placeholder="例如：歡迎來到我的頻道！" aria-label="要念的字" onChange={(event) => setCustomText(event.target.value)} />
        </>
      )}
      <div className="speech-panel-choices">
        <label>
          <span>聲音</span>
          <select value={voice} disabled={loading || voices.length === 0 || generating} onChange={(event) => setVoice(event.target.value)}>
            {loading ? (
              <option value="">讀取中…</option>
            ) : voices.length === 0 ? (
              <option value="">這台電腦沒有可用的語音</option>
            ) : (
              SPEECH_LOCALE_GROUPS.filter((group) => voices.some((entry) => entry.locale === group.locale)).map((group) => (
                <optgroup key={group.locale} label={group.label}>
                  {voices
                    .filter((entry) => entry.locale === group.locale)
                    .map((entry) => (
                      <option key={entry.name} value={entry.name}>
                        {voiceLabel(entry.name)}
                      </option>
                    ))}
                </optgroup>
              ))
            )}
          </select>
        </label>
        <label>
          <span>語速</span>
          <select value={String(speed)} disabled={generating} onChange={(event) => setSpeed(Number(event.target.value))}>
            {SPEECH_SPEEDS.map((entry) => (
              <option key={entry.value} value={String(entry.value)}>
                {entry.label}
              </option>
            ))}
          </select>
        </label>
      </div>
      <div className="speech-panel-actions">
        <button type="button" disabled={!canGenerate} onClick={() => void generate()}>
          {generating ? '配音中……' : '產生配音'}
        </button>
        <button type="button" disabled={generating} onClick={onClose}>
          取消
        </button>
      </div>
    </section>
  );
}
