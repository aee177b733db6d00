// The editor page's update notice, problem reporting and onboarding, and the Help menu's actions.
export { UpdateNotice, type UpdateNoticeProps, type UpdateNoticeServices } from './UpdateNotice.tsx';
export { ProblemReport, type ProblemReportProps, type ProblemReportServices } from './ProblemReport.tsx';
export { Onboarding, type OnboardingProps } from './Onboarding.tsx';
export { recordFrontendError } from './errorLog.ts';
export { helpActions } from './helpActions.ts';
