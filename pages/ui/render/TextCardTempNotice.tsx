// The notice that cached text cards of an unsaved project sit in the temporary area, with a save
// button and a dismiss button that hides it until the page is reloaded.
import { useState } from 'react';
import './TextCardTempNotice.css';

export const TEXT_CARD_TEMP_NOTICE = '專案尚未存檔：字卡算圖先放在暫存區。存檔後會放到專案檔旁的「專案名_Render」資料夾。';

let dismissed = false;

export function TextCardTempNotice({ shown, onSave }: { readonly shown: boolean; readonly onSave: () => void }) {
  const [hidden, setHidden] = useState(dismissed);
  if (!shown || hidden) return null;
  return (
    <div className="text-card-temp-notice" role="status" data-testid="text-card-temp-notice">
      <span className="text-card-temp-notice-text">{TEXT_CARD_TEMP_NOTICE}</span>
      <button type="button" className="text-card-temp-notice-save" onClick={onSave}>
        存檔
      </button>
      <button
        type="button"
        className="text-card-temp-notice-close"
        aria-label="先不要"
        title="先不要（這次開啟期間不再提示）"
        onClick={() => {
          dismissed = true;
          setHidden(true);
        }}
      >
        ×
      </button>
    </div>
  );
}
