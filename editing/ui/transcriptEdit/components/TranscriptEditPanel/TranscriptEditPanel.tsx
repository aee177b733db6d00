// 聽打剪接: the document's captions as running text in a floating panel under a toggle in the media
// bin's header. The user drags over words or sentences (Ctrl or ⌘ held adds to the picks, or takes
// away sentences picked already), a click on a marked sentence drops its pick, a double click jumps
// to the caption; the picks, in reading order, become a new document of just those sentences.
import { useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { createPortal } from 'react-dom';
import { shortcutText } from '../../../../../pages/ground/keys/keyTable.ts';
import type { ProjectDocument } from '../../../../../project/ui/model/document.ts';
import {
  listTranscriptSentences,
  mergeTranscriptPicks,
  pickInSentence,
  picksInManuscriptOrder,
  transcriptTime,
  transcriptTracks,
  type TranscriptPick,
  type TranscriptSentence,
  type TranscriptTrackChoice,
} from '../../model/transcriptSequence.ts';
import './TranscriptEditPanel.css';

export interface TranscriptEditPanelProps {
  readonly project: ProjectDocument;
  /** Moves the playhead to the clip's start and selects it. */
  readonly onJumpToClip: (clipId: string) => void;
  /** Builds the new document from the picks, in manuscript order. */
  readonly onBuildSequence: (picks: readonly TranscriptPick[]) => void;
}

/** How long after a click a second one makes it a double click. */
const DOUBLE_CLICK_MS = 300;

/** Characters of a sentence's text before a point of the selection that lies inside it. */
function offsetIn(element: HTMLElement, node: Node, offset: number): number {
  const range = document.createRange();
  range.setStart(element, 0);
  range.setEnd(node, offset);
  return range.toString().length;
}

/** The picks a selection inside the manuscript makes, one per sentence it touches, in reading order. */
function picksOfSelection(manuscript: HTMLElement, sentences: readonly TranscriptSentence[]): readonly TranscriptPick[] {
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return [];
  const range = selection.getRangeAt(0);
  if (!manuscript.contains(range.commonAncestorContainer)) return [];
  const byId = new Map(sentences.map((sentence) => [sentence.clipId, sentence]));
  const picks: TranscriptPick[] = [];
  for (const element of manuscript.querySelectorAll<HTMLElement>('[data-clip-id]')) {
    const sentence = byId.get(element.dataset.clipId ?? '');
    if (!sentence || !range.intersectsNode(element)) continue;
    const start = element.contains(range.startContainer) ? offsetIn(element, range.startContainer, range.startOffset) : undefined;
    const end = element.contains(range.endContainer) ? offsetIn(element, range.endContainer, range.endOffset) : undefined;
    picks.push(pickInSentence(sentence, start, end));
  }
  return picks;
}

function SentenceText({ sentence, pick }: { readonly sentence: TranscriptSentence; readonly pick: TranscriptPick | undefined }) {
  if (!pick) return <>{sentence.text}</>;
  const { text } = sentence;
  return (
    <>
      {text.slice(0, pick.startChar)}
      <mark>{text.slice(pick.startChar, pick.endChar)}</mark>
      {text.slice(pick.endChar)}
    </>
  );
}

export function TranscriptEditPanel({ project, onJumpToClip, onBuildSequence }: TranscriptEditPanelProps) {
  const [open, setOpen] = useState(false);
  // The panel floats over the workspace under the toggle, outside the media bin's clipped area.
  const [anchor, setAnchor] = useState({ top: 0, left: 0 });
  const [track, setTrack] = useState<TranscriptTrackChoice>('all');
  const [picks, setPicks] = useState<readonly TranscriptPick[]>([]);
  const additive = useRef(false);
  // A press that ended a drag selection is not also a click on a sentence.
  const selectedByDrag = useRef(false);
  const manuscript = useRef<HTMLDivElement>(null);

  const tracks = transcriptTracks(project);
  const sentences = listTranscriptSentences(project, track);
  const count = picks.length;
  const pickOf = new Map(picks.map((pick) => [pick.clipId, pick]));

  const chooseTrack = (next: TranscriptTrackChoice) => {
    setTrack(next);
    setPicks([]);
  };
  const press = (event: ReactMouseEvent) => {
    selectedByDrag.current = false;
    if (event.button === 0) additive.current = event.ctrlKey || event.metaKey;
  };
  const release = (event: ReactMouseEvent) => {
    selectedByDrag.current = false;
    if (event.button !== 0 || event.detail > 1 || !manuscript.current) return;
    const added = picksOfSelection(manuscript.current, sentences);
    if (added.length === 0) return;
    selectedByDrag.current = true;
    setPicks((current) => mergeTranscriptPicks(current, added, additive.current));
    window.getSelection()?.removeAllRanges();
  };
  // A click drops the sentence's pick once it is clear that no second click follows: the first click of
  // a double click (a jump) leaves the pick alone.
  const pendingDrop = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const clickSentence = (event: ReactMouseEvent, clipId: string) => {
    if (selectedByDrag.current || event.detail > 1) return;
    clearTimeout(pendingDrop.current);
    pendingDrop.current = setTimeout(() => setPicks((current) => current.filter((pick) => pick.clipId !== clipId)), DOUBLE_CLICK_MS);
  };
  const doubleClickSentence = (clipId: string) => {
    clearTimeout(pendingDrop.current);
    onJumpToClip(clipId);
  };

  return (
    <div className="transcript-edit">
      <button
        type="button"
        className="transcript-edit-toggle"
        title="聽打剪接：依聽打的文字圈選段落，加入新的時間軸"
        aria-pressed={open}
        onClick={(event) => {
          const box = event.currentTarget.getBoundingClientRect();
          setAnchor({ top: box.bottom + 4, left: box.left });
          setOpen((current) => !current);
        }}
      >
        聽打剪接{count > 0 ? `（${count}）` : ''}
      </button>
      {open &&
        createPortal(
          <div className="transcript-edit-panel" role="dialog" aria-label="聽打剪接" style={{ top: anchor.top, left: anchor.left }}>
            <header className="transcript-edit-head">
              <div>
                <p className="panel-eyebrow">Transcription</p>
                <h3>聽打剪接</h3>
                <span className="transcript-edit-count">{count} 段已圈選</span>
              </div>
              <button type="button" aria-label="關閉聽打剪接" onClick={() => setOpen(false)}>
                ×
              </button>
            </header>
            <div className="transcript-edit-tools">
              <select aria-label="選擇聽打軌道" value={track} onChange={(event) => chooseTrack(event.target.value)}>
                <option value="all">全部軌道</option>
                {tracks.map((id) => (
                  <option key={id} value={id}>
                    {id.toUpperCase()}
                  </option>
                ))}
              </select>
              <span className="transcript-edit-hint">拖曳圈選字詞 · {shortcutText('⌘')}+拖曳加選 · 點綠色取消</span>
            </div>
            <div ref={manuscript} className="transcript-edit-manuscript" aria-label="聽打文字文稿（拖曳圈選段落）" onMouseDown={press} onMouseUp={release}>
              {sentences.length === 0 ? (
                <p className="transcript-edit-empty">這個軌道沒有聽打文字。</p>
              ) : (
                sentences.map((sentence) => (
                  <span
                    key={sentence.clipId}
                    data-clip-id={sentence.clipId}
                    className={`transcript-edit-sentence${pickOf.has(sentence.clipId) ? ' picked' : ''}`}
                    title={`${transcriptTime(sentence.timelineStartFrame, project.fps)} — 雙擊跳轉`}
                    onClick={(event) => clickSentence(event, sentence.clipId)}
                    onDoubleClick={() => doubleClickSentence(sentence.clipId)}
                  >
                    <SentenceText sentence={sentence} pick={pickOf.get(sentence.clipId)} />
                  </span>
                ))
              )}
            </div>
            <footer className="transcript-edit-foot">
              <button type="button" disabled={count === 0} onClick={() => onBuildSequence(picksInManuscriptOrder(picks, listTranscriptSentences(project, track)))}>
                加入新的時間軸（{count} 段）
              </button>
              <p className="transcript-edit-note">圈選後建立新專案：畫面、聲音與字幕會依順序排上時間軸。</p>
            </footer>
          </div>,
          document.body,
        )}
    </div>
  );
}
