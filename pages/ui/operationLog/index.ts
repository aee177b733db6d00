// The page's operation log, its recorder and the layout snapshot that problem reports include.
export {
  isPagePlaying,
  OPERATION_LOG_LIMIT,
  operationLogEntries,
  operationLogText,
  pageUptime,
  recordOperation,
  resetOperationLog,
  type OperationLogEntry,
} from './operationLog.ts';
export { describeElement, installOperationRecorder, modifierSymbols } from './operationRecorder.ts';
export { layoutSnapshotText } from './layoutSnapshot.ts';
