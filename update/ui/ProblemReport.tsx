// Problem reporting on the page: the crash notice after an unexpected exit, the "回報問題" dialog,
// and the quick problem log that writes a report at once. The page contributes the description, a
// summary of the project and its own log (errors, layout, recent operations); the backend writes
// the file on the Desktop.
import { useCallback, useEffect, useRef, useState } from 'react';
import { acknowledgeCrashReports, createProblemReport, failureMessage, isDesktopRuntime, pendingCrashReports } from '../../pages/ground/bridge/index.ts';
import { shortcutText } from '../../pages/ground/keys/keyTable.ts';
import { APP_VERSION } from '../../pages/ground/app/appVersion.ts';
import { installOperationRecorder, layoutSnapshotText, operationLogText, pageUptime, recordOperation } from '../../pages/ui/operationLog/index.ts';
import { useOfferedUiServices } from '../../editing/ui/actions/dispatcher.tsx';
import { HelpDialog } from './HelpDialog.tsx';
import { installErrorCapture, storedErrorLog } from './errorLog.ts';
import { frontendLogText, projectSummaryText, quickLogNoticeText, reportFileName, type SummaryProject } from './model/problemReport.ts';
import './helpDialogs.css';

/** The commands the component uses; the desktop shell's by default. */
export interface ProblemReportServices {
  readonly createReport: (args: {
    readonly description: string;
    readonly frontendLog: string;
    readonly projectSummary: string;
    readonly reveal?: boolean;
  }) => Promise<string>;
  readonly pendingCrashes: () => Promise<unknown>;
  readonly acknowledgeCrashes: () => Promise<unknown>;
}

const DEFAULT_SERVICES: ProblemReportServices = {
  createReport: createProblemReport,
  pendingCrashes: pendingCrashReports,
  acknowledgeCrashes: acknowledgeCrashReports,
};

export interface ProblemReportProps {
  readonly project: SummaryProject;
  readonly desktop?: boolean;
  readonly services?: ProblemReportServices;
}

/** The crash check waits this long after mount. */
export const CRASH_CHECK_DELAY_MS = 4000;
/** A quick log's notice goes away after this long. */
export const QUICK_NOTICE_MS = 6000;
export const QUICK_LOG_DESCRIPTION = shortcutText('（用 ⌘⇧P 快速記下：問題發生的當下）');
export const WEB_REPORT_MESSAGE = '網頁版不能產生回報檔，請在桌面版使用。';
const CRASH_DESCRIPTION = '程式意外關閉。當時我正在：';

/** The page's log as a report includes it, taken now. */
export function currentFrontendLog(): string {
  return frontendLogText(storedErrorLog(), APP_VERSION, layoutSnapshotText(), operationLogText(undefined, pageUptime()));
}

export function ProblemReport({ project, desktop = isDesktopRuntime(), services = DEFAULT_SERVICES }: ProblemReportProps) {
  const [open, setOpen] = useState(false);
  const [description, setDescription] = useState('');
  const [busy, setBusy] = useState(false);
  const [writtenPath, setWrittenPath] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [pending, setPending] = useState<readonly unknown[]>([]);
  const [quickNotice, setQuickNotice] = useState<string | null>(null);
  const latest = useRef({ project, services, desktop, description });
  latest.current = { project, services, desktop, description };
  const quickTimer = useRef<number | undefined>(undefined);

  // Error capture and the operation recorder, once per page.
  useEffect(() => {
    installErrorCapture();
    installOperationRecorder();
  }, []);

  // Crash logs left by the last run.
  useEffect(() => {
    if (!desktop) return;
    const timer = window.setTimeout(() => {
      latest.current.services.pendingCrashes().then(
        (answer) => setPending(Array.isArray(answer) ? answer : []),
        () => undefined,
      );
    }, CRASH_CHECK_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [desktop]);

  const openDialog = useCallback(() => {
    setWrittenPath(null);
    setError(null);
    setOpen(true);
  }, []);

  const quickLog = useCallback(async () => {
    const now = latest.current;
    if (!now.desktop) return;
    recordOperation('按下 記下現在的問題');
    window.clearTimeout(quickTimer.current);
    try {
      const path = await now.services.createReport({
        description: QUICK_LOG_DESCRIPTION,
        frontendLog: currentFrontendLog(),
        projectSummary: projectSummaryText(now.project),
        reveal: false,
      });
      setQuickNotice(quickLogNoticeText({ path }));
      quickTimer.current = window.setTimeout(() => setQuickNotice(null), QUICK_NOTICE_MS);
    } catch (failure) {
      setQuickNotice(quickLogNoticeText({ failure: failureMessage(failure) }));
    }
  }, []);

  // The Help menu's two items (and Ctrl+Shift+P) run their actions over these services.
  useOfferedUiServices({ openProblemReport: openDialog, writeQuickProblemLog: () => void quickLog() });
  useEffect(() => () => window.clearTimeout(quickTimer.current), []);

  const writeReport = async () => {
    const now = latest.current;
    if (!now.desktop) {
      setError(WEB_REPORT_MESSAGE);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const path = await now.services.createReport({
        description: now.description.trim(),
        frontendLog: currentFrontendLog(),
        projectSummary: projectSummaryText(now.project),
      });
      setWrittenPath(path);
      setPending([]);
    } catch (failure) {
      setError(failureMessage(failure));
    } finally {
      setBusy(false);
    }
  };

  const close = () => {
    if (!busy) setOpen(false);
  };

  return (
    <>
      {pending.length > 0 && !open && (
        <div className="crash-notice" role="alert">
          <strong>柯維迅裁上次意外關閉了</strong>
          <span>可以產生一份問題回報，幫助我們找出原因（只會存到你的桌面，不會自動上傳）。</span>
          <div className="crash-notice-actions">
            <button
              type="button"
              className="primary"
              onClick={() => {
                if (description === '') setDescription(CRASH_DESCRIPTION);
                openDialog();
              }}
            >
              產生回報
            </button>
            <button
              type="button"
              onClick={() => {
                setPending([]);
                latest.current.services.acknowledgeCrashes().catch(() => undefined);
              }}
            >
              不用
            </button>
          </div>
        </div>
      )}
      {quickNotice !== null && (
        <div className="crash-notice quick-problem-saved" role="status">
          <strong>已記下現在的狀況</strong>
          <span>{quickNotice}</span>
          <div className="crash-notice-actions">
            <button
              type="button"
              onClick={() => {
                window.clearTimeout(quickTimer.current);
                setQuickNotice(null);
              }}
            >
              知道了
            </button>
          </div>
        </div>
      )}
      {open && (
        <HelpDialog title="回報問題" name="problem-report" onClose={close} closeDisabled={busy}>
          {writtenPath === null ? (
            <>
              <label>
                發生什麼事？（越詳細越好：在做什麼、按了哪裡、看到什麼）
                <textarea
                  rows={5}
                  autoFocus
                  value={description}
                  placeholder="例如：按下全螢幕預覽後畫面停住，等了一分鐘也沒反應。"
                  onChange={(event) => setDescription(event.currentTarget.value)}
                />
              </label>
              <div className="problem-report-contents">
                回報檔會包含
                <ul>
                  <li>App 版本、系統版本、電腦型號與記憶體</li>
                  <li>專案摘要（片段數量、長度、畫面設定；不含影片內容）</li>
                  <li>當下的時間軸版面狀態、最近幾分鐘的操作紀錄（播放、捲動、縮放、按鍵名稱；不含打的字）</li>
                  <li>最近的錯誤訊息與當機紀錄{pending.length > 0 ? `（找到 ${pending.length} 筆新的）` : ''}</li>
                  <li>輸出服務的紀錄（可能有素材的檔案路徑）</li>
                </ul>
              </div>
              <p className="problem-report-local">只會存成桌面上的一個文字檔，不會自動上傳。</p>
              {error !== null && <p className="problem-report-error">{error}</p>}
              <div className="problem-report-actions">
                <button type="button" onClick={close} disabled={busy}>
                  取消
                </button>
                <button type="button" className="primary" disabled={busy} onClick={() => void writeReport()}>
                  {busy ? '整理中……' : '產生回報檔'}
                </button>
              </div>
            </>
          ) : (
            <div className="problem-report-done">
              <p>✅ 回報檔已經存到桌面，檔案管理員已經幫你選好：</p>
              <p className="problem-report-file">{reportFileName(writtenPath)}</p>
              <p>請把這個檔案寄給客服。寄出前可以先打開看內容，不想給的部分可以刪掉。</p>
              <div className="problem-report-actions">
                <button type="button" className="primary" onClick={() => setOpen(false)}>
                  完成
                </button>
              </div>
            </div>
          )}
        </HelpDialog>
      )}
    </>
  );
}
