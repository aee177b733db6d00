// The update notice: a quiet check shortly after start, a bar when a newer release is out, and the
// "檢查更新" dialog with the release, install, skip, roll-back and the automatic-check setting.
// Before installing, the open project is saved through the editor's command bus.
import { useCallback, useEffect, useRef, useState } from 'react';
import { failureMessage, fetchAppUpdateFeed, installAppUpdate, isDesktopRuntime, runAgentCommand } from '../../pages/ground/bridge/index.ts';
import { shortcutText } from '../../pages/ground/keys/keyTable.ts';
import { readStoredJson, writeStoredJson } from '../../pages/ground/storage/storage.ts';
import type { JsonRecord } from '../../project/ui/model/records.ts';
import {
  downloadingMessage,
  newerRelease,
  noticeWanted,
  readUpdateFeed,
  readUpdateSettings,
  rollbackCandidates,
  saveFailureMessage,
  shortNotes,
  UPDATE_SETTINGS_KEY,
  updateSizeText,
  type AppRelease,
  type AppUpdateFeed,
  type UpdateSettings,
} from './model/appUpdate.ts';
import { useOfferedUiServices } from '../../editing/ui/actions/dispatcher.tsx';
import { HelpDialog } from './HelpDialog.tsx';
import './helpDialogs.css';

/** The commands the notice uses; the desktop shell's and the command bus's by default. */
export interface UpdateNoticeServices {
  readonly fetchFeed: () => Promise<unknown>;
  readonly install: (args: { readonly release: JsonRecord; readonly allowDowngrade: boolean }) => Promise<unknown>;
  readonly runCommand: (command: unknown, timeoutMs: number) => Promise<unknown>;
}

const DEFAULT_SERVICES: UpdateNoticeServices = {
  fetchFeed: fetchAppUpdateFeed,
  install: installAppUpdate,
  runCommand: (command, timeoutMs) => runAgentCommand(command, timeoutMs),
};

export interface UpdateNoticeProps {
  /** No project file yet, but clips or assets. */
  readonly unsavedNewProject: boolean;
  readonly hasProjectFile: boolean;
  /** At least one clip or asset. */
  readonly projectHasContent: boolean;
  readonly desktop?: boolean;
  readonly services?: UpdateNoticeServices;
}

/** The automatic check waits this long after the notice is mounted. */
export const AUTO_CHECK_DELAY_MS = 8000;
const SAVE_LIMIT_MS = 30_000;
export const WEB_UPDATE_MESSAGE = '網頁版不能更新，請使用桌面版。';
const UNSAVED_WARNING = shortcutText('⚠️ 目前的專案還沒存過檔，更新會重新打開柯維迅裁，請先按 ⌘S 存檔再更新。');

function storedSettings(): UpdateSettings {
  return readUpdateSettings(readStoredJson(UPDATE_SETTINGS_KEY));
}

export function UpdateNotice({ unsavedNewProject, hasProjectFile, projectHasContent, desktop = isDesktopRuntime(), services = DEFAULT_SERVICES }: UpdateNoticeProps) {
  const [settings, setSettings] = useState<UpdateSettings>(storedSettings);
  const [feed, setFeed] = useState<AppUpdateFeed | null>(null);
  const [barShown, setBarShown] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [checking, setChecking] = useState(false);
  const [installing, setInstalling] = useState<string | null>(null);
  const [message, setMessage] = useState('');
  const [rollbackOpen, setRollbackOpen] = useState(false);
  const latest = useRef({ hasProjectFile, projectHasContent, services, desktop });
  latest.current = { hasProjectFile, projectHasContent, services, desktop };

  const changeSettings = useCallback((change: Partial<UpdateSettings>) => {
    setSettings((current) => {
      const next = { ...current, ...change };
      writeStoredJson(UPDATE_SETTINGS_KEY, next);
      return next;
    });
  }, []);

  // One check: the feed is kept on success, the failure goes to the message line.
  const check = useCallback(async (): Promise<AppUpdateFeed | null> => {
    if (!latest.current.desktop) {
      setMessage(WEB_UPDATE_MESSAGE);
      return null;
    }
    setChecking(true);
    try {
      const answer = readUpdateFeed(await latest.current.services.fetchFeed());
      setFeed(answer);
      return answer;
    } catch (error) {
      setMessage(failureMessage(error));
      return null;
    } finally {
      setChecking(false);
    }
  }, []);

  // The automatic check, once after start when the user keeps it on.
  useEffect(() => {
    if (!desktop || !storedSettings().autoCheck) return;
    const timer = window.setTimeout(() => {
      void check().then((answer) => {
        if (answer && noticeWanted(answer, storedSettings().skippedVersion)) setBarShown(true);
      });
    }, AUTO_CHECK_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [desktop, check]);

  // The Help menu's "檢查更新".
  // The Help menu's item opens the dialog and checks, through its action.
  useOfferedUiServices({
    checkForUpdate: () => {
      setMessage('');
      setRollbackOpen(false);
      setDialogOpen(true);
      setBarShown(false);
      void check();
    },
  });

  const install = async (release: AppRelease, allowDowngrade: boolean) => {
    const { services: now } = latest.current;
    setInstalling(release.version);
    setMessage('先存專案……');
    let saved = false;
    let reason = '';
    try {
      await now.runCommand({ type: 'save_project' }, SAVE_LIMIT_MS);
      saved = true;
    } catch (error) {
      reason = failureMessage(error);
    }
    // Read after the save: the save may have given the project its file.
    const { hasProjectFile: hasFile, projectHasContent: hasContent } = latest.current;
    if (!saved && (hasFile || hasContent)) {
      setMessage(saveFailureMessage(hasFile ? reason : '專案還沒存過檔'));
      setInstalling(null);
      return;
    }
    setMessage(downloadingMessage(release));
    try {
      await now.install({ release, allowDowngrade });
      setMessage('已換上新版，正在重新打開……');
    } catch (error) {
      setMessage(`${failureMessage(error)}（目前版本仍可正常使用）`);
      setInstalling(null);
    }
  };

  const skip = (version: string) => changeSettings({ skippedVersion: version });
  const close = () => {
    if (installing === null) setDialogOpen(false);
  };

  const newer = newerRelease(feed);
  const rollbacks = rollbackCandidates(feed);
  const busy = installing !== null;

  return (
    <>
      {barShown && !dialogOpen && feed?.latest && (
        <div className="app-update-notice" role="status">
          <strong>柯維迅裁 v{feed.latest.version} 可以更新了</strong>
          <span>目前是 v{feed.currentVersion}。要更新再按，不會自己安裝。</span>
          <div className="app-update-notice-actions">
            <button
              type="button"
              className="primary"
              onClick={() => {
                setBarShown(false);
                setDialogOpen(true);
              }}
            >
              看看更新內容
            </button>
            <button
              type="button"
              onClick={() => {
                skip(feed.latest!.version);
                setBarShown(false);
              }}
            >
              略過這版
            </button>
            <button type="button" onClick={() => setBarShown(false)}>
              稍後
            </button>
          </div>
        </div>
      )}
      {dialogOpen && (
        <HelpDialog title="檢查更新" name="app-update" onClose={close} closeDisabled={busy}>
          <p className="app-update-current">
            目前版本：<strong>{feed ? `v${feed.currentVersion}` : 'v…'}</strong>
          </p>
          {feed?.devFeed && <p className="app-update-dev">測試用更新來源：{feed.origin}</p>}
          {checking && <p className="app-update-status">正在檢查……</p>}
          {!checking && feed?.error && !feed.latest && <p className="app-update-status app-update-error">{feed.error}</p>}
          {!checking && feed?.latest && !newer && <p className="app-update-status">✅ 已經是最新版。</p>}
          {newer && (
            <section className="app-update-release">
              <h3>新版 v{newer.version}</h3>
              <p className="app-update-size">
                {updateSizeText(newer.bytes)}
                {newer.channel ? `・${newer.channel}` : ''}
              </p>
              {newer.notes && <p className="app-update-notes">{newer.notes}</p>}
              {newer.requirements && <p className="app-update-requirements">需求：{newer.requirements}</p>}
              {unsavedNewProject && <p className="app-update-warning">{UNSAVED_WARNING}</p>}
              <div className="app-update-actions">
                <button
                  type="button"
                  disabled={busy}
                  onClick={() => {
                    skip(newer.version);
                    setDialogOpen(false);
                  }}
                >
                  略過這版
                </button>
                <button type="button" className="primary" disabled={busy || unsavedNewProject} onClick={() => void install(newer, false)}>
                  {installing === newer.version ? '更新中……' : '更新並重新打開'}
                </button>
              </div>
              <p className="app-update-hint">會先存目前的專案；下載後確認是柯維簽章才替換，舊版會留一份備份。</p>
            </section>
          )}
          {message !== '' && <p className="app-update-message">{message}</p>}
          {rollbacks.length > 0 && (
            <details className="app-update-rollback" open={rollbackOpen} onToggle={(event) => setRollbackOpen(event.currentTarget.open)}>
              <summary>新版有問題？退回舊版</summary>
              <ul>
                {rollbacks.map((release) => (
                  <li key={release.version}>
                    <span className="app-update-rollback-version">v{release.version}</span>
                    <span className="app-update-rollback-notes">{shortNotes(release.notes)}</span>
                    <button type="button" disabled={busy || unsavedNewProject} onClick={() => void install(release, true)}>
                      {installing === release.version ? '改裝中……' : '改裝這版'}
                    </button>
                  </li>
                ))}
              </ul>
              <p className="app-update-hint">退回後，啟動時就不會一直提醒同一個新版：可以按「略過這版」。</p>
            </details>
          )}
          <label className="app-update-auto">
            <input type="checkbox" checked={settings.autoCheck} onChange={(event) => changeSettings({ autoCheck: event.currentTarget.checked })} />
            打開柯維迅裁時自動檢查更新（只提醒，不會自己安裝）
          </label>
        </HelpDialog>
      )}
    </>
  );
}
