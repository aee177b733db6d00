// "存成字卡": the whole card (text, look, motion, sound, stickers) saved into the object library
// under a name, a category and tags, for any timeline to drag in.
import { useState, type ReactElement } from 'react';
import type { SaveTextCardRequest } from '../../../../../../project/ui/objectLibrary/index.ts';
import type { StudioPanelProps } from '../../../studioPanel.ts';
import { CARD_CATEGORIES, CARD_NAME_LENGTH, cardSaveRequest, defaultCardName, saveCard, savedStickerCount } from '../../model/saveCard.ts';
import '../savePanels.css';

export interface SaveCardPanelProps extends StudioPanelProps {
  /** Sends the card to the library and answers its key (the local service's by default). */
  readonly save?: (request: SaveTextCardRequest) => Promise<string>;
}

const NOTE_TAIL =
  '存進物件資料庫，之後在「物件資料庫」分頁一拖就能用。 貼紙存的是資料庫裡的那個貼紙，不會另外複製檔案。 自選專案音檔與依賴原素材的文字追蹤不會封裝；需要另帶原素材。內建音效偏移、動態高亮與整張變形會保存。';

export function SaveCardPanel(props: SaveCardPanelProps): ReactElement {
  const { cardClip } = props;
  const [name, setName] = useState(() => defaultCardName(cardClip));
  const [category, setCategory] = useState<string>(CARD_CATEGORIES[0]);
  const [tags, setTags] = useState('');
  const [saving, setSaving] = useState(false);
  const [status, setStatus] = useState<{ readonly ok: boolean; readonly message: string } | null>(null);
  const stickers = savedStickerCount(cardClip);

  const submit = async () => {
    const request = cardSaveRequest(cardClip, { name, category, tags }, props.canvas, props.fps);
    if ('error' in request) {
      setStatus({ ok: false, message: request.error });
      return;
    }
    setSaving(true);
    setStatus(null);
    const outcome = await saveCard(request, props.save);
    setSaving(false);
    setStatus(outcome);
  };

  return (
    <section className="studio-save" aria-label="存成字卡">
      <p className="studio-save-note">{`把這張字卡${stickers > 0 ? `（含 ${stickers} 個貼紙）` : ''}${NOTE_TAIL}`}</p>
      <label className="studio-save-field">
        <span>名稱（20 字以內）</span>
        <input aria-label="名稱（20 字以內）" value={name} maxLength={CARD_NAME_LENGTH} onChange={(event) => setName(event.currentTarget.value)} />
      </label>
      <label className="studio-save-field">
        <span>分類</span>
        <select aria-label="分類" value={category} onChange={(event) => setCategory(event.currentTarget.value)}>
          {CARD_CATEGORIES.map((entry) => (
            <option key={entry} value={entry}>
              {entry}
            </option>
          ))}
        </select>
      </label>
      <label className="studio-save-field">
        <span>標籤（用逗號分開，可不填）</span>
        <input aria-label="標籤（用逗號分開，可不填）" placeholder="例如：哭、可憐、綜藝" value={tags} onChange={(event) => setTags(event.currentTarget.value)} />
      </label>
      <button type="button" className="studio-save-button" disabled={saving} onClick={() => void submit()}>
        {saving ? '存檔中…' : '存成字卡'}
      </button>
      {status ? (
        <p className={status.ok ? 'studio-save-done' : 'studio-save-error'} role="status">
          {status.message}
        </p>
      ) : null}
    </section>
  );
}
