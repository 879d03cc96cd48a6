CREATE TABLE QuestionEntity (
  id TEXT NOT NULL PRIMARY KEY,
  subjectId TEXT NOT NULL,
  translations TEXT NOT NULL,
  correctIndex INTEGER NOT NULL,
  licenses TEXT NOT NULL DEFAULT '',
  imageRef TEXT,
  explanation TEXT NOT NULL DEFAULT '',
  difficulty INTEGER NOT NULL DEFAULT 1,
  isFree INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE SettingEntity (
  key TEXT NOT NULL PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE GameStateEntity (
  id INTEGER NOT NULL PRIMARY KEY DEFAULT 0,
  totalXp INTEGER NOT NULL DEFAULT 0,
  totalAnswered INTEGER NOT NULL DEFAULT 0,
  totalCorrect INTEGER NOT NULL DEFAULT 0,
  gems INTEGER NOT NULL DEFAULT 0,
  bestStreak INTEGER NOT NULL DEFAULT 0,
  dailyStreak INTEGER NOT NULL DEFAULT 1,
  lastPlayedDay TEXT,
  todayXp INTEGER NOT NULL DEFAULT 0,
  dailyGoalXp INTEGER NOT NULL DEFAULT 30,
  powerUpFreeze INTEGER NOT NULL DEFAULT 1,
  powerUpFifty INTEGER NOT NULL DEFAULT 2,
  powerUpDoubleXp INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE SubjectStatsEntity (
  subjectId TEXT NOT NULL PRIMARY KEY,
  answered INTEGER NOT NULL DEFAULT 0,
  correct INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE UnlockedBadgeEntity (
  badgeId TEXT NOT NULL PRIMARY KEY,
  unlockedAt TEXT NOT NULL
);

CREATE TABLE AnswerHistoryEntity (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  questionId TEXT NOT NULL,
  wasCorrect INTEGER NOT NULL,
  answeredAt TEXT NOT NULL
);

CREATE INDEX QuestionEntity_subject ON QuestionEntity(subjectId);

CREATE INDEX AnswerHistoryEntity_question ON AnswerHistoryEntity(questionId);

