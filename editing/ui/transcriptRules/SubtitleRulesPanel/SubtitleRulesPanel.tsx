// The subtitle processing panel ("字幕處理") of the AI quick actions: choose the caption rule set,
// change its rules (a built-in set is copied first), see the project's transcription records and
// the tidy history of its captions, then transcribe again or tidy the captions already on the
// timeline with the set ("只整理現有字幕", one timeline edit). Every change of the sets is saved at once.
import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import {
  addRule,
  chooseRuleSet,
  deleteActiveSet,
  describeSet,
  removeRule,
  renameSet,
  saveActiveAsNew,
  updateRule,
  type RuleSetEdit,
} from '../../../../project/ui/transcription/rules/ruleSetEdits.ts';
import { activeSetOf, RULES_NOT_SAVED, transcriptRuleSets, type RuleSetStore } from '../../../../project/ui/transcription/rules/ruleSetStore.ts';
import {
  COMMON_TRIM_MARKS,
  describeRule,
  newRuleId,
  RULE_LABELS,
  ruleSummary,
  type CaptionRule,
  type CaptionRuleType,
} from '../../../../project/ui/transcription/rules/transcriptRules.ts';
import { describeTranscriptionSnapshot, type TranscriptionApplicationRecord } from '../../../../project/ui/transcription/transcriptionRecord.ts';
import { previewSubtitleTidy, stampRuleHistory, tidyNotice, type SubtitleRuleHistoryEntry } from '../model/subtitleTidy.ts';
import './SubtitleRulesPanel.css';

export interface SubtitleRulesPanelProps {
  readonly project: ProjectDocument;
  readonly selectedClipIds: readonly string[];
  readonly disabled?: boolean;
  /** Starts a new transcription (the panel closes). */
  readonly onTranscribe?: () => void;
  /** Removes the clips of the ids and adds the new ones as one timeline edit; false when refused. */
  readonly onReplaceSubtitles: (removeIds: readonly string[], clips: readonly Clip[]) => boolean | void;
  readonly onMessage: (text: string) => void;
  readonly onClose: () => void;
  /** The rule sets (the page's own when not given). */
  readonly store?: RuleSetStore;
  readonly now?: () => Date;
}

const RULE_TYPES: readonly CaptionRuleType[] = ['split_punctuation', 'fill_gap', 'trim_end_punctuation'];
const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

function recordsOf(project: ProjectDocument): TranscriptionApplicationRecord[] {
  return project.assets
    .map((asset) => asset.transcriptionRecord)
    .filter((record): record is TranscriptionApplicationRecord => isRecord(record) && typeof record.jobId === 'string' && Array.isArray(record.cues))
    .reverse();
}

function historyOf(project: ProjectDocument): SubtitleRuleHistoryEntry[] {
  return project.clips
    .flatMap((clip) => (Array.isArray(clip.subtitleRuleHistory) ? (clip.subtitleRuleHistory as SubtitleRuleHistoryEntry[]) : []))
    .filter((entry) => isRecord(entry) && typeof entry.appliedAt === 'string')
    .sort((a, b) => b.appliedAt.localeCompare(a.appliedAt));
}

export function SubtitleRulesPanel(props: SubtitleRulesPanelProps) {
  const { project, onMessage } = props;
  const store = props.store ?? transcriptRuleSets;
  const state = useSyncExternalStore(store.subscribe, store.get);
  // The name box belongs to the set it was opened on; choosing another set closes it.
  const [renamingBox, setRenamingBox] = useState<{ readonly setId: string; readonly name: string } | null>(null);
  useEffect(() => {
    if (!store.loaded()) void store.loadTranscriptRules();
  }, [store]);
  const active = activeSetOf(state);
  const renaming = renamingBox?.setId === active.id ? renamingBox.name : null;
  const setRenaming = (name: string | null) => setRenamingBox(name === null ? null : { setId: active.id, name });
  const preview = useMemo(() => previewSubtitleTidy(project, props.selectedClipIds, active), [project, props.selectedClipIds, active]);
  const records = recordsOf(project);
  const history = historyOf(project);
  const newId = () => newRuleId();

  const apply = (edit: RuleSetEdit) => {
    if (edit.state === state) return;
    if (edit.notice) onMessage(edit.notice);
    store.saveTranscriptRules(edit.state).catch(() => onMessage(RULES_NOT_SAVED));
  };
  const change = (rule: CaptionRule, patch: Partial<CaptionRule>) => apply(updateRule(state, active.id, rule.id, patch, newId));
  const tidy = () => {
    if (!preview) return;
    const clips = stampRuleHistory(preview, project, active, props.now?.() ?? new Date());
    if (props.onReplaceSubtitles(preview.removeIds, clips) !== false) onMessage(tidyNotice(active, preview));
  };

  const parameters = (rule: CaptionRule) => {
    switch (rule.type) {
      case 'split_punctuation':
        return (
          <>
            <label>
              標點
              <input type="text" value={rule.marks} onChange={(event) => change(rule, { marks: event.target.value })} />
            </label>
            <label>
              少於
              <input
                type="number"
                min={1}
                max={50}
                step={1}
                value={rule.minChars}
                onChange={(event) => Number.isFinite(event.target.valueAsNumber) && change(rule, { minChars: clamp(Math.round(event.target.valueAsNumber), 1, 50) })}
              />
              個字不斷
            </label>
            <label>
              <input type="checkbox" checked={rule.keepQuotes !== false} onChange={(event) => change(rule, { keepQuotes: event.target.checked })} />
              有人說話（引號「」裡）不斷句
            </label>
          </>
        );
      case 'fill_gap':
        return (
          <label>
            空隙小於
            <input
              type="number"
              min={0}
              max={10}
              step={0.1}
              value={rule.maxGapSeconds}
              onChange={(event) =>
                Number.isFinite(event.target.valueAsNumber) && change(rule, { maxGapSeconds: clamp(Math.round(event.target.valueAsNumber * 10) / 10, 0, 10) })
              }
            />
            秒就接起來
          </label>
        );
      case 'trim_end_punctuation':
        return (
          <>
            <label>
              去除範圍
              <select value={rule.scope ?? 'end'} onChange={(event) => change(rule, { scope: event.target.value === 'all' ? 'all' : 'end' })}>
                <option value="all">整句標點</option>
                <option value="end">只限句尾</option>
              </select>
            </label>
            <label>
              要拿掉的標點
              <input type="text" value={rule.marks} onChange={(event) => change(rule, { marks: event.target.value })} />
            </label>
            <button type="button" onClick={() => change(rule, { marks: COMMON_TRIM_MARKS })}>
              逗號、句號、分號等
            </button>
          </>
        );
    }
  };

  return (
    <section className="subtitle-rules-panel" aria-label="字幕處理">
      <h4>字幕處理</h4>
      <div role="group" aria-label="旁白聽打指令集">
        <p className="subtitle-rules-muted">先選指令集，再選擇重新聽打或整理時間軸字幕。整理不會重新辨識聲音。</p>
        <div className="subtitle-rules-sets">
          {state.sets.map((set) => (
            <button key={set.id} type="button" aria-pressed={set.id === active.id} onClick={() => apply(chooseRuleSet(state, set.id))}>
              {set.builtIn ? `🔒 ${set.name}` : set.name}
            </button>
          ))}
        </div>
        {active.description && (
          <details>
            <summary>用途與特別之處</summary>
            <p>{active.description}</p>
          </details>
        )}
        {active.rules.length === 0 ? (
          <p className="subtitle-rules-muted">這組沒有規則：聽打結果原樣放上去。</p>
        ) : (
          <ol className="subtitle-rules-list">
            {active.rules.map((rule) => (
              <li key={rule.id} data-rule={rule.type}>
                <div className="subtitle-rules-rule-head">
                  <label>
                    <input type="checkbox" checked={rule.enabled} onChange={(event) => change(rule, { enabled: event.target.checked })} />
                    <strong>{RULE_LABELS[rule.type]}</strong>
                  </label>
                  <small>{ruleSummary(rule)}</small>
                  {!active.builtIn && (
                    <button type="button" title="拿掉這條規則" aria-label="拿掉這條規則" onClick={() => apply(removeRule(state, active.id, rule.id))}>
                      ✕
                    </button>
                  )}
                </div>
                <details>
                  <summary>調整參數與說明</summary>
                  <div className="subtitle-rules-params">{parameters(rule)}</div>
                  <ul className="subtitle-rules-explain">
                    {describeRule(rule).map((line) => (
                      <li key={line}>{line}</li>
                    ))}
                  </ul>
                </details>
              </li>
            ))}
          </ol>
        )}
        <details>
          <summary>本專案聽打紀錄（{records.length} 筆）</summary>
          {records.map((record) => (
            <article key={`${record.jobId}-${record.appliedAt}`} className="subtitle-rules-record">
              <strong>
                {record.ruleSet?.name ?? ''} · {record.sourceName} · {record.cues.length} 句
              </strong>
              <pre>{describeTranscriptionSnapshot(record)}</pre>
              <p>工作：{record.jobId}</p>
              <p>匯入時間：{record.appliedAt}</p>
              {record.audioReviewMessage && <p>{record.audioReviewMessage}</p>}
            </article>
          ))}
        </details>
        <details>
          <summary>時間軸字幕整理紀錄（{history.length} 筆）</summary>
          {history.map((entry, i) => (
            <article key={`${entry.appliedAt}-${i}`} className="subtitle-rules-record">
              <strong>
                {entry.ruleSet?.name ?? ''} · {entry.afterText}
              </strong>
              <p>修改前：{entry.beforeText}</p>
              <p>修改後：{entry.afterText}</p>
              <p>
                時間：{entry.startFrame}–{entry.endFrame} 格
              </p>
              <p>套用：{entry.appliedAt}</p>
              <pre>規則：{JSON.stringify(entry.ruleSet?.rules ?? [], null, 2)}</pre>
            </article>
          ))}
        </details>
        <details>
          <summary>管理指令集與新增規則</summary>
          {!active.builtIn && (
            <label className="subtitle-rules-description">
              用途與特別之處
              <textarea value={active.description ?? ''} onChange={(event) => apply(describeSet(state, active.id, event.target.value))} />
            </label>
          )}
          <div className="subtitle-rules-manage">
            {RULE_TYPES.map((type) => (
              <button key={type} type="button" onClick={() => apply(addRule(state, active.id, type, newId))}>
                ＋ {RULE_LABELS[type]}
              </button>
            ))}
            <button type="button" onClick={() => apply(saveActiveAsNew(state, newId))}>
              另存新指令集
            </button>
            {!active.builtIn &&
              (renaming === null ? (
                <button type="button" onClick={() => setRenaming(active.name)}>
                  改名
                </button>
              ) : (
                <>
                  <input type="text" aria-label="指令集名稱" value={renaming} onChange={(event) => setRenaming(event.target.value)} />
                  <button
                    type="button"
                    onClick={() => {
                      apply(renameSet(state, active.id, renaming));
                      setRenaming(null);
                    }}
                  >
                    確定
                  </button>
                </>
              ))}
            {!active.builtIn && (
              <button type="button" onClick={() => apply(deleteActiveSet(state))}>
                刪除這組
              </button>
            )}
          </div>
        </details>
      </div>
      {preview && (
        <p className="subtitle-rules-preview" data-testid="subtitle-tidy-preview">
          處理範圍：{preview.scopeLabel}｜{preview.before} 句 → {preview.after} 句；將變更 {preview.changed} 句
        </p>
      )}
      <div className="subtitle-rules-footer">
        {props.onTranscribe && (
          <button
            type="button"
            disabled={props.disabled}
            onClick={() => {
              props.onTranscribe?.();
              props.onClose();
            }}
          >
            重新聽打並新增字幕
          </button>
        )}
        <button
          type="button"
          title="不用重新聽打，直接整理時間軸上的字幕（有選字幕就只整理選的）"
          disabled={props.disabled || !preview || preview.changed === 0}
          onClick={tidy}
        >
          只整理現有字幕
        </button>
        <button type="button" onClick={props.onClose}>
          關閉
        </button>
      </div>
    </section>
  );
}
