// The clip inspector's way into Text Studio for the selected text: what the card holds, the button
// that opens the studio (on the batch section for several titles), retyping in place, and the
// buttons that open the studio on the card's look, frame or motion.
import type { ReactElement } from 'react';
import { useOptionalActionDispatcher } from '../../../actions/dispatcher.tsx';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { normalizeGraphicLayers } from '../../../../../pages/ui/textCards/graphicLayers.ts';
import './TextStudioEntry.css';

export interface TextStudioEntryProps {
  readonly clip: Clip;
  /** The selected text clips (several open the studio's batch section). */
  readonly textClipIds: readonly string[];
}

export function TextStudioEntry({ clip, textClipIds }: TextStudioEntryProps): ReactElement {
  const dispatcher = useOptionalActionDispatcher();
  const several = textClipIds.length > 1;
  const layers = normalizeGraphicLayers(clip.textGraphicLayers, clip.textStyle)?.length ?? 0;
  const open = (section?: string) => void dispatcher?.dispatch('open_text_studio', { clipId: clip.id, ...(several ? { section: 'batch' } : section ? { section } : {}) });
  const canRetype = !several && dispatcher?.registry.get('edit_title_text') !== undefined;
  return (
    <section className="inspector-section text-studio-entry" aria-label="字卡工作室">
      <p className="text-studio-entry-summary">{several ? `已選取 ${textClipIds.length} 個文字片段` : `字卡 · ${1 + layers} 個文字圖層`}</p>
      <div className="text-studio-entry-buttons">
        <button type="button" className="text-studio-entry-open" onClick={() => open()}>
          {several ? '開啟工作室批次調整' : '開啟字卡工作室'}
        </button>
        {canRetype && (
          <button type="button" onClick={() => void dispatcher?.dispatch('edit_title_text', { clipId: clip.id })}>
            改文字
          </button>
        )}
        <button type="button" onClick={() => open('main/look')}>
          外觀
        </button>
        <button type="button" onClick={() => open('main/frame')}>
          框與裝飾
        </button>
        <button type="button" onClick={() => open('main/motion')}>
          動畫
        </button>
      </div>
      <p className="text-studio-entry-note">預覽雙擊文字即可修改。字型、框、裝飾與動畫集中在字卡工作室。</p>
    </section>
  );
}
