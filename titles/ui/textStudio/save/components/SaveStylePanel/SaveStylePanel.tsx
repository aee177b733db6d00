// "存成樣式": the card's look, layout, three motion phases, sound and extra text layers saved as one
// of the user's styles ("我的樣式"), to apply to any text later.
import { useState, type ReactElement } from 'react';
import type { StudioPanelProps } from '../../../studioPanel.ts';
import { defaultStyleName, saveCardStyle, STYLE_NAME_LENGTH } from '../../model/saveStyle.ts';
import '../savePanels.css';

const NOTE =
  '把這段字的外觀、排版、三段動畫、音效與額外文字層一起存進「我的樣式」。 之後選任何一段字，在預覽上的快速列或樣式庫的「我的樣式」點一下就套上，字的內容不會變，換畫布大小也會自動縮放。自選音檔與貼圖仍需要原有素材。';

export function SaveStylePanel(props: StudioPanelProps): ReactElement {
  const [name, setName] = useState(() => defaultStyleName(props.cardClip));
  const [message, setMessage] = useState('');
  const save = () => {
    const saved = saveCardStyle(props.library, props.cardClip, name, props.canvas, props.fps);
    props.onLibraryChange(saved.library);
    setMessage(saved.message);
  };
  return (
    <section className="studio-save" aria-label="存成樣式">
      <p className="studio-save-note">{NOTE}</p>
      <label className="studio-save-field">
        <span>樣式名稱</span>
        <input
          aria-label="樣式名稱"
          value={name}
          maxLength={STYLE_NAME_LENGTH}
          onChange={(event) => setName(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
            event.preventDefault();
            save();
          }}
        />
      </label>
      <button type="button" className="studio-save-button" onClick={save}>
        存成樣式
      </button>
      {message !== '' ? (
        <p className="studio-save-done" role="status">
          {message}
        </p>
      ) : null}
    </section>
  );
}
