// Wrappers of the update and problem-report commands.
import type { JsonRecord } from '../../../../project/ui/model/records.ts';
import { invokeCommand, invokeCommandForEffect } from '../invokeCommand';

export function pendingCrashReports(): Promise<JsonRecord[]> {
  return invokeCommand('pending_crash_reports');
}

export function acknowledgeCrashReports(): Promise<void> {
  return invokeCommandForEffect('acknowledge_crash_reports');
}

/** Writes a problem report and answers its path; `reveal` shows it in the file manager. */
export function createProblemReport(args: {
  readonly description: string;
  readonly frontendLog: string;
  readonly projectSummary: string;
  readonly reveal?: boolean | null;
}): Promise<string> {
  return invokeCommand('create_problem_report', args);
}

export function fetchAppUpdateFeed(): Promise<JsonRecord> {
  return invokeCommand('fetch_app_update_feed');
}

/** `release` goes back exactly as the feed delivered it. */
export function installAppUpdate(args: { readonly release: JsonRecord; readonly allowDowngrade: boolean }): Promise<string> {
  return invokeCommand('install_app_update', args);
}
