-- Tallies of the answer history kept by triggers, so the statistics read
-- a row per quarter hour or per answered question instead of every answer:
-- answers and correct ones per UTC quarter hour ("YYYY-MM-DDTHH:MM", the
-- minute floored to 0, 15, 30 or 45), the same per quarter hour and subject,
-- and answers per question id.
-- A question's answers are tallied under the subject it had when first
-- answered ('' when it was not stored), noted with its count. Questions
-- stored, removed or moved to another subject since are listed in
-- QuestionMovedEntity: reads count those by their subject now, and
-- settling (Stats_settleMoved.sql) moves their tallies and empties the list.
-- Rebuilt whole from the history whenever a trigger is missing (a new file,
-- or a history table made anew), in the opener's transaction.
DROP TRIGGER IF EXISTS AnswerHistoryEntity_tally_insert;

DROP TRIGGER IF EXISTS AnswerHistoryEntity_tally_delete;

DROP TRIGGER IF EXISTS AnswerHistoryEntity_tally_update;

DROP TRIGGER IF EXISTS QuestionEntity_tally_insert;

DROP TRIGGER IF EXISTS QuestionEntity_tally_delete;

DROP TRIGGER IF EXISTS QuestionEntity_tally_update;

DROP TABLE IF EXISTS AnswerQuarterEntity;

DROP TABLE IF EXISTS AnswerQuarterSubjectEntity;

DROP TABLE IF EXISTS AnsweredQuestionEntity;

DROP TABLE IF EXISTS QuestionMovedEntity;

CREATE TABLE AnswerQuarterEntity (
  quarter TEXT NOT NULL PRIMARY KEY,
  answered INTEGER NOT NULL,
  correct INTEGER NOT NULL
) WITHOUT ROWID;

CREATE TABLE AnswerQuarterSubjectEntity (
  quarter TEXT NOT NULL,
  subjectId TEXT NOT NULL,
  answered INTEGER NOT NULL,
  correct INTEGER NOT NULL,
  PRIMARY KEY (quarter, subjectId)
) WITHOUT ROWID;

CREATE TABLE AnsweredQuestionEntity (
  questionId TEXT NOT NULL PRIMARY KEY,
  answers INTEGER NOT NULL,
  subjectId TEXT NOT NULL
) WITHOUT ROWID;

CREATE TABLE QuestionMovedEntity (
  questionId TEXT NOT NULL PRIMARY KEY
) WITHOUT ROWID;

INSERT INTO AnswerQuarterEntity(quarter, answered, correct)
SELECT substr(answeredAt, 1, 14) || CASE WHEN substr(answeredAt, 15, 2) < '15' THEN '00' WHEN substr(answeredAt, 15, 2) < '30' THEN '15' WHEN substr(answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END, COUNT(*), SUM(wasCorrect)
FROM AnswerHistoryEntity GROUP BY 1;

INSERT INTO AnsweredQuestionEntity(questionId, answers, subjectId)
SELECT h.questionId, h.answers, COALESCE(q.subjectId, '')
FROM (SELECT questionId, COUNT(*) AS answers FROM AnswerHistoryEntity GROUP BY questionId) h
LEFT JOIN QuestionEntity q ON q.id = h.questionId;

INSERT INTO AnswerQuarterSubjectEntity(quarter, subjectId, answered, correct)
SELECT substr(h.answeredAt, 1, 14) || CASE WHEN substr(h.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(h.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(h.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END, a.subjectId, COUNT(*), SUM(h.wasCorrect)
FROM AnswerHistoryEntity h JOIN AnsweredQuestionEntity a ON a.questionId = h.questionId GROUP BY 1, 2;

CREATE TRIGGER AnswerHistoryEntity_tally_insert AFTER INSERT ON AnswerHistoryEntity BEGIN
  INSERT INTO AnswerQuarterEntity(quarter, answered, correct)
    VALUES (substr(NEW.answeredAt, 1, 14) || CASE WHEN substr(NEW.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(NEW.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(NEW.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END, 1, NEW.wasCorrect)
    ON CONFLICT(quarter) DO UPDATE SET answered = answered + 1, correct = correct + excluded.correct;
  INSERT INTO AnsweredQuestionEntity(questionId, answers, subjectId)
    VALUES (NEW.questionId, 1, COALESCE((SELECT subjectId FROM QuestionEntity WHERE id = NEW.questionId), ''))
    ON CONFLICT(questionId) DO UPDATE SET answers = answers + 1;
  INSERT INTO AnswerQuarterSubjectEntity(quarter, subjectId, answered, correct)
    VALUES (substr(NEW.answeredAt, 1, 14) || CASE WHEN substr(NEW.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(NEW.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(NEW.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END, (SELECT subjectId FROM AnsweredQuestionEntity WHERE questionId = NEW.questionId), 1, NEW.wasCorrect)
    ON CONFLICT(quarter, subjectId) DO UPDATE SET answered = answered + 1, correct = correct + excluded.correct;
END;

CREATE TRIGGER AnswerHistoryEntity_tally_delete AFTER DELETE ON AnswerHistoryEntity BEGIN
  UPDATE AnswerQuarterEntity SET answered = answered - 1, correct = correct - OLD.wasCorrect
    WHERE quarter = substr(OLD.answeredAt, 1, 14) || CASE WHEN substr(OLD.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(OLD.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(OLD.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END;
  DELETE FROM AnswerQuarterEntity WHERE quarter = substr(OLD.answeredAt, 1, 14) || CASE WHEN substr(OLD.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(OLD.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(OLD.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END AND answered <= 0;
  UPDATE AnswerQuarterSubjectEntity SET answered = answered - 1, correct = correct - OLD.wasCorrect
    WHERE quarter = substr(OLD.answeredAt, 1, 14) || CASE WHEN substr(OLD.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(OLD.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(OLD.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END
      AND subjectId = (SELECT subjectId FROM AnsweredQuestionEntity WHERE questionId = OLD.questionId);
  DELETE FROM AnswerQuarterSubjectEntity WHERE quarter = substr(OLD.answeredAt, 1, 14) || CASE WHEN substr(OLD.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(OLD.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(OLD.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END
    AND subjectId = (SELECT subjectId FROM AnsweredQuestionEntity WHERE questionId = OLD.questionId) AND answered <= 0;
  UPDATE AnsweredQuestionEntity SET answers = answers - 1 WHERE questionId = OLD.questionId;
  DELETE FROM AnsweredQuestionEntity WHERE questionId = OLD.questionId AND answers <= 0;
END;

CREATE TRIGGER AnswerHistoryEntity_tally_update AFTER UPDATE OF questionId, wasCorrect, answeredAt ON AnswerHistoryEntity BEGIN
  UPDATE AnswerQuarterEntity SET answered = answered - 1, correct = correct - OLD.wasCorrect
    WHERE quarter = substr(OLD.answeredAt, 1, 14) || CASE WHEN substr(OLD.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(OLD.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(OLD.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END;
  DELETE FROM AnswerQuarterEntity WHERE quarter = substr(OLD.answeredAt, 1, 14) || CASE WHEN substr(OLD.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(OLD.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(OLD.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END AND answered <= 0;
  UPDATE AnswerQuarterSubjectEntity SET answered = answered - 1, correct = correct - OLD.wasCorrect
    WHERE quarter = substr(OLD.answeredAt, 1, 14) || CASE WHEN substr(OLD.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(OLD.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(OLD.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END
      AND subjectId = (SELECT subjectId FROM AnsweredQuestionEntity WHERE questionId = OLD.questionId);
  DELETE FROM AnswerQuarterSubjectEntity WHERE quarter = substr(OLD.answeredAt, 1, 14) || CASE WHEN substr(OLD.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(OLD.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(OLD.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END
    AND subjectId = (SELECT subjectId FROM AnsweredQuestionEntity WHERE questionId = OLD.questionId) AND answered <= 0;
  UPDATE AnsweredQuestionEntity SET answers = answers - 1 WHERE questionId = OLD.questionId;
  DELETE FROM AnsweredQuestionEntity WHERE questionId = OLD.questionId AND answers <= 0;
  INSERT INTO AnswerQuarterEntity(quarter, answered, correct)
    VALUES (substr(NEW.answeredAt, 1, 14) || CASE WHEN substr(NEW.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(NEW.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(NEW.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END, 1, NEW.wasCorrect)
    ON CONFLICT(quarter) DO UPDATE SET answered = answered + 1, correct = correct + excluded.correct;
  INSERT INTO AnsweredQuestionEntity(questionId, answers, subjectId)
    VALUES (NEW.questionId, 1, COALESCE((SELECT subjectId FROM QuestionEntity WHERE id = NEW.questionId), ''))
    ON CONFLICT(questionId) DO UPDATE SET answers = answers + 1;
  INSERT INTO AnswerQuarterSubjectEntity(quarter, subjectId, answered, correct)
    VALUES (substr(NEW.answeredAt, 1, 14) || CASE WHEN substr(NEW.answeredAt, 15, 2) < '15' THEN '00' WHEN substr(NEW.answeredAt, 15, 2) < '30' THEN '15' WHEN substr(NEW.answeredAt, 15, 2) < '45' THEN '30' ELSE '45' END, (SELECT subjectId FROM AnsweredQuestionEntity WHERE questionId = NEW.questionId), 1, NEW.wasCorrect)
    ON CONFLICT(quarter, subjectId) DO UPDATE SET answered = answered + 1, correct = correct + excluded.correct;
END;

CREATE TRIGGER QuestionEntity_tally_insert AFTER INSERT ON QuestionEntity
WHEN EXISTS (SELECT 1 FROM AnsweredQuestionEntity WHERE questionId = NEW.id) BEGIN
  INSERT OR IGNORE INTO QuestionMovedEntity(questionId) VALUES (NEW.id);
END;

CREATE TRIGGER QuestionEntity_tally_delete AFTER DELETE ON QuestionEntity
WHEN EXISTS (SELECT 1 FROM AnsweredQuestionEntity WHERE questionId = OLD.id) BEGIN
  INSERT OR IGNORE INTO QuestionMovedEntity(questionId) VALUES (OLD.id);
END;

CREATE TRIGGER QuestionEntity_tally_update AFTER UPDATE OF id, subjectId ON QuestionEntity BEGIN
  INSERT OR IGNORE INTO QuestionMovedEntity(questionId)
    SELECT questionId FROM AnsweredQuestionEntity WHERE questionId IN (OLD.id, NEW.id);
END;
