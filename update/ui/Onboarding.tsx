// "新手引導": a four-step welcome that opens by itself the first time the editor starts with an empty
// project, and from the Help menu. Its last step imports the user's media or opens a sample project
// of five title cards, handed to the editor whole through the command bus.
import { useCallback, useEffect, useRef, useState } from 'react';
import { failureMessage, runAgentCommand } from '../../pages/ground/bridge/index.ts';
import { TopLayerModal } from '../../pages/ground/modal/TopLayerModal.tsx';
import { useActionKeys } from '../../editing/ui/actions/actionKeys.ts';
import { actionKeyText } from '../../editing/ui/timeline/hints/keyText.ts';
import { markOnboardingDone, onboardingDone } from './model/onboardingState.ts';
import { buildSampleProject } from './model/sampleProject.ts';
import { useOfferedUiServices } from '../../editing/ui/actions/dispatcher.tsx';
import './helpDialogs.css';

export { ONBOARDING_DONE_KEY } from './model/onboardingState.ts';

/** The automatic opening waits this long after mount. */
export const ONBOARDING_DELAY_MS = 2500;
const SAMPLE_LIMIT_MS = 30_000;
export const PROJECT_NOT_EMPTY_MESSAGE = '目前的專案已經有東西了：請先存檔，再用「檔案 → 新增專案」開一個空白專案，回來按這裡。';

export const WELCOME_STEPS = [
  { icon: '📥', title: '1. 放進素材', body: '把影片從檔案管理員直接拖進來，或按左上角「＋ 匯入」。拖到時間軸上就會放進那條軌道。' },
  { icon: '✂️', title: '2. 剪接', body: '空白鍵播放、{tool_razor} 刀片切開、{delete} 刪除、{ripple_delete} 刪除並往前補。拖片段邊緣可以修剪，按住 ⇧ 拖就是波紋修剪。' },
  {
    icon: '✦',
    title: '3. 叫 AI 幫忙',
    body: '時間軸上方「✦ AI 工作台」（{ai_workbench}）：一鍵去停頓、自動上字幕、直式版、找 60 秒精華、YouTube 章節、檢查口誤。沒有 AI 也能免費用 Hermes。',
  },
  { icon: '📤', title: '4. 輸出', body: '右上角「輸出」：社群 MP4、H.265 小檔案、Apple ProRes，或只要聲音 WAV／MP3；可以勾「音量標準化」讓各平台聽起來一樣大聲。' },
] as const;

/** The project keys onboarding reads. */
export interface OnboardingProject {
  readonly clips: readonly unknown[];
  readonly assets: readonly unknown[];
  /** The project's file, when it was opened from one (the shell may hand one over at start). */
  readonly projectFilePath?: unknown;
}

export interface OnboardingProps {
  readonly project: OnboardingProject;
  /** The editor's media import. */
  readonly onImportMedia: () => void;
  /** Sends one command to the editor's command bus; the local service's by default. */
  readonly runCommand?: (command: unknown, timeoutMs: number) => Promise<unknown>;
}

const hasContent = (project: OnboardingProject): boolean => project.clips.length > 0 || project.assets.length > 0;
const fromFile = (project: OnboardingProject): boolean => typeof project.projectFilePath === 'string' && project.projectFilePath !== '';

export function Onboarding({ project, onImportMedia, runCommand = (command, timeoutMs) => runAgentCommand(command, timeoutMs) }: OnboardingProps) {
  const [open, setOpen] = useState(false);
  const [step, setStep] = useState(0);
  const [message, setMessage] = useState('');
  const [opening, setOpening] = useState(false);
  // The steps name the keys of actions as their records hold them.
  const key = useActionKeys();
  const latest = useRef({ project, onImportMedia, runCommand });
  latest.current = { project, onImportMedia, runCommand };
  // Whether the project was empty when the editor mounted this component.
  const emptyAtMount = useRef(!hasContent(project));

  // Whether the guide is open because the editor started, not because the user asked for it.
  const [openedByItself, setOpenedByItself] = useState(false);

  const show = useCallback(() => {
    setStep(0);
    setMessage('');
    setOpenedByItself(false);
    setOpen(true);
  }, []);

  useEffect(() => {
    if (onboardingDone() || !emptyAtMount.current) return;
    const timer = window.setTimeout(() => {
      // Finished or skipped elsewhere in the meantime (another window of the editor), or a project
      // opened since the start (the shell hands over a file opened from the file manager after the
      // page is up): stays closed.
      const now = latest.current.project;
      if (onboardingDone() || hasContent(now) || fromFile(now)) return;
      show();
      setOpenedByItself(true);
    }, ONBOARDING_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [show]);

  // A project file opened while the guide shows by itself takes the window: the guide steps aside
  // without being marked done, to come back at the next start with an empty project.
  const openedFile = fromFile(project);
  useEffect(() => {
    if (openedFile && openedByItself) setOpen(false);
  }, [openedFile, openedByItself]);

  // The Help menu's item opens the guide through its action.
  useOfferedUiServices({ openOnboarding: show });

  const finish = () => {
    markOnboardingDone();
    setOpen(false);
  };

  const openSample = async () => {
    if (hasContent(latest.current.project)) {
      setMessage(PROJECT_NOT_EMPTY_MESSAGE);
      return;
    }
    setOpening(true);
    try {
      await latest.current.runCommand({ type: 'set_project', project: buildSampleProject(new Date()) }, SAMPLE_LIMIT_MS);
      finish();
    } catch (error) {
      setMessage(failureMessage(error) || '打開範例專案失敗。');
    } finally {
      setOpening(false);
    }
  };

  if (!open) return null;
  const current = WELCOME_STEPS[step];
  const last = step === WELCOME_STEPS.length - 1;
  return (
    // No dismissal but the dialog's own buttons: Escape and the backdrop leave it open.
    <TopLayerModal label="新手引導" className="onboarding-backdrop" onDismiss={() => undefined}>
      <div className="settings-dialog onboarding-dialog" role="dialog" aria-modal="true" aria-label="新手引導" data-editor-keyboard-scope="local">
        <header className="onboarding-header">
          <div>
            <p className="onboarding-eyebrow">歡迎使用柯維迅裁</p>
            <h2>五分鐘上手</h2>
          </div>
          <button type="button" onClick={finish}>
            略過
          </button>
        </header>
        <section className="onboarding-step" aria-live="polite">
          <span className="onboarding-icon" aria-hidden="true">
            {current.icon}
          </span>
          <h3>{current.title}</h3>
          <p>{actionKeyText(current.body, key)}</p>
        </section>
        <div className="onboarding-dots" role="tablist" aria-label="步驟">
          {WELCOME_STEPS.map((entry, index) => (
            <button
              key={entry.title}
              type="button"
              role="tab"
              aria-label={entry.title}
              aria-selected={index === step}
              className={index === step ? 'active' : undefined}
              onClick={() => setStep(index)}
            />
          ))}
        </div>
        {message !== '' && <p className="onboarding-message">{message}</p>}
        <div className="onboarding-actions">
          {step > 0 ? (
            <button type="button" onClick={() => setStep(step - 1)}>
              上一步
            </button>
          ) : (
            <span />
          )}
          <div className="onboarding-actions-end">
            {last ? (
              <>
                <button type="button" title="不用影片檔：深藍背景＋字卡＋教學標記" disabled={opening} onClick={() => void openSample()}>
                  打開範例專案
                </button>
                <button
                  type="button"
                  className="primary"
                  onClick={() => {
                    finish();
                    latest.current.onImportMedia();
                  }}
                >
                  匯入我的影片
                </button>
              </>
            ) : (
              <button type="button" className="primary" onClick={() => setStep(step + 1)}>
                下一步
              </button>
            )}
          </div>
        </div>
      </div>
    </TopLayerModal>
  );
}
