// Asked when a sticker that follows the picture is moved: move its whole tracked path along, correct
// only the frame shown, or leave it where it was.
import type { ReactElement } from 'react';
import type { TrackedPatchChoice } from '../../model/transformCommit.ts';
import './StickerMovePrompt.css';

export type StickerMoveChoice = TrackedPatchChoice | 'cancel';

const CHOICES: readonly { readonly choice: StickerMoveChoice; readonly label: string; readonly title?: string }[] = [
  { choice: 'moveAll', label: '整段一起移動', title: '整段的位置一起移過來，之後照樣跟著畫面走（不用重新追蹤）' },
  { choice: 'correctFrame', label: '只修正這一格', title: '只修正目前這一格的位置（前後會慢慢接回追蹤的位置）' },
  { choice: 'cancel', label: '取消' },
];

export function StickerMovePrompt({ onChoose }: { readonly onChoose: (choice: StickerMoveChoice) => void }): ReactElement {
  return (
    <div
      className="sticker-move-prompt"
      role="dialog"
      aria-label="貼紙有跟隨畫面，要怎麼更新"
      // Presses here are the prompt's own: the monitor under it does not start a gesture.
      onPointerDown={(event) => event.stopPropagation()}
      onMouseDown={(event) => event.stopPropagation()}
    >
      <span className="sticker-move-prompt-text">這個貼紙有跟隨畫面，要怎麼更新？</span>
      {CHOICES.map(({ choice, label, title }) => (
        <button key={choice} type="button" className="sticker-move-prompt-choice" data-choice={choice} title={title} onClick={() => onChoose(choice)}>
          {label}
        </button>
      ))}
    </div>
  );
}
