// The transport's current-time readout that doubles as a field for jumping to a time: a click turns
// it into a text field; Enter (or pasting a time) moves the playhead there.
import { useRef, useState, type ClipboardEvent, type KeyboardEvent } from 'react';
import type { TimeDisplayMode } from '../../../project/ui/model/timeDisplay.ts';
import { clampSeekFrame, parseTimeEntry } from './model/timeEntry.ts';

export interface TransportTimeSlotProps {
  readonly displayText: string;
  readonly fps: number;
  readonly frame: number;
  readonly durationFrames: number;
  readonly mode: TimeDisplayMode;
  readonly onSeek: (frame: number) => void;
}

const IDLE_TIP = '點一下輸入或貼上時間（例如 12.87秒、1分05秒、00:00:12:26），按 Enter 跳過去';
const EDIT_TIP = '按 Enter 跳過去，Esc 取消';
const INVALID_TIP = '看不懂這個時間；可以打 12.87秒、1分05秒、00:00:12:26 或 386格';

export function TransportTimeSlot({ displayText, fps, frame, durationFrames, mode, onSeek }: TransportTimeSlotProps) {
  const [text, setText] = useState<string | null>(null);
  const [invalid, setInvalid] = useState(false);
  const [widthText, setWidthText] = useState(displayText);
  // Set once a seek or a cancel has ended editing, so the blur that follows does nothing more.
  const ended = useRef(false);

  const start = () => {
    ended.current = false;
    setWidthText(displayText);
    setInvalid(false);
    setText(displayText);
  };
  const stop = () => {
    ended.current = true;
    setText(null);
    setInvalid(false);
  };
  const commit = (value: string): boolean => {
    const parsed = parseTimeEntry(value, fps, { mode, currentFrame: frame });
    if (!parsed) return false;
    onSeek(clampSeekFrame(parsed.frame, durationFrames));
    stop();
    return true;
  };

  if (text === null) {
    return (
      <span
        role="button"
        tabIndex={0}
        className="transport-current-time transport-time-slot"
        title={IDLE_TIP}
        onClick={start}
        onKeyDown={(event) => {
          if (event.key === 'Enter' || event.key === ' ') {
            event.preventDefault();
            start();
          }
        }}
      >
        {displayText}
      </span>
    );
  }

  const keyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    event.stopPropagation();
    if (event.key === 'Enter') {
      event.preventDefault();
      if (!commit(text)) setInvalid(true);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      stop();
    }
  };
  const paste = (event: ClipboardEvent<HTMLInputElement>) => {
    const pasted = event.clipboardData.getData('text');
    if (parseTimeEntry(pasted, fps, { mode, currentFrame: frame })) {
      event.preventDefault();
      commit(pasted);
    }
  };

  return (
    <input
      className={`transport-current-time transport-time-input${invalid ? ' is-error' : ''}`}
      aria-label="跳到時間"
      aria-invalid={invalid}
      title={invalid ? INVALID_TIP : EDIT_TIP}
      value={text}
      size={Math.max(4, widthText.length)}
      autoFocus
      onFocus={(event) => event.currentTarget.select()}
      onChange={(event) => {
        setInvalid(false);
        setText(event.target.value);
      }}
      onKeyDown={keyDown}
      onKeyUp={(event) => event.stopPropagation()}
      onPaste={paste}
      onBlur={() => {
        if (!ended.current) stop();
      }}
    />
  );
}
